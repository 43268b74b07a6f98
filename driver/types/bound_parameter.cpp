#include "types/bound_parameter.h"

#include <cstring>

#include "base/memory.h"

namespace vordo {

BoundParameter::BoundParameter(SQLSMALLINT cType, SQLLEN* lengthPointer, SQLPOINTER boundBuffer, SQLUSMALLINT number,
                               SQLULEN precision, SQLSMALLINT paramType, SQLSMALLINT scale, SQLSMALLINT sqlType,
                               SQLLEN bufferLength)
    : fCType(cType),
      currentValue(boundBuffer),
      pcbValue(lengthPointer),
      currentLength(lengthPointer),
      rgbValue(boundBuffer),
      ipar(number),
      cbColDef(precision),
      fParamType(paramType),
      ibScale(scale),
      fSqlType(sqlType),
      cbValueMax(bufferLength) {}

BoundParameter::~BoundParameter() {
    ReleaseConverted();
    FreeAccumulated();
}

void BoundParameter::Rebind(SQLSMALLINT cType, SQLLEN* lengthPointer, SQLPOINTER boundBuffer, SQLULEN precision,
                            SQLSMALLINT paramType, SQLSMALLINT scale, SQLSMALLINT sqlType, SQLLEN bufferLength) {
    // Both releases come before the assignments: once currentValue is overwritten, the owned block
    // could no longer be freed. The parameter number stays as it was.
    ReleaseConverted();
    FreeAccumulated();
    fCType = cType;
    currentValue = boundBuffer;
    pcbValue = lengthPointer;
    currentLength = lengthPointer;
    rgbValue = boundBuffer;
    cbColDef = precision;
    fParamType = paramType;
    ibScale = scale;
    fSqlType = sqlType;
    cbValueMax = bufferLength;
}

// Leaves currentValue as it is, possibly dangling, so a caller that keeps the record must assign
// it next.
void BoundParameter::FreeAccumulated() {
    if (ownsCurrent)
        FreeMemory(currentValue);
    ownsCurrent = false;
    accumulatedLength = 0;
}

void BoundParameter::SetCurrent(SQLPOINTER value) {
    FreeAccumulated();
    currentValue = value;
}

bool BoundParameter::Append(const void* bytes, SQLLEN length) {
    // The first piece replaces the bound buffer as the source instead of being joined to it.
    if (!ownsCurrent) {
        currentValue = nullptr;
        accumulatedLength = 0;
    }
    if (length == SQL_NTS)
        length = bytes ? static_cast<SQLLEN>(strlen(static_cast<const char*>(bytes))) : 0;
    // A null pointer or another negative length adds nothing, yet the record still becomes the
    // owner of its data.
    if (length < 0 || !bytes)
        length = 0;
    size_t total = static_cast<size_t>(accumulatedLength) + static_cast<size_t>(length);
    // The old block is freed only after its bytes are copied, so a failed allocation loses
    // nothing. "abc" followed by "de" gives a new block of 5 bytes.
    auto* joined = static_cast<uint8_t*>(AllocateMemory(total));
    if (!joined)
        return false;
    if (accumulatedLength)
        memcpy(joined, currentValue, static_cast<size_t>(accumulatedLength));
    if (length)
        memcpy(joined + accumulatedLength, bytes, static_cast<size_t>(length));
    if (ownsCurrent)
        FreeMemory(currentValue);
    currentValue = joined;
    accumulatedLength = static_cast<SQLLEN>(total);
    ownsCurrent = true;
    return true;
}

void BoundParameter::ReleaseConverted() {
    FreeMemory(convertedValue);
    convertedValue = nullptr;
    convertedLength = 0;
    convertedNull = true;
}

uint8_t* BoundParameter::TakeConverted(uint32_t n) {
    ReleaseConverted();
    auto* bytes = static_cast<uint8_t*>(AllocateMemory(n));
    if (!bytes)
        return nullptr;
    memset(bytes, 0, n);
    convertedValue = bytes;
    convertedLength = n;
    return bytes;
}

}  // namespace vordo
