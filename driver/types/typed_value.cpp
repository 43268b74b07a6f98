#include "types/typed_value.h"

#include <cstring>
#include <memory>

#include "base/memory.h"
#include "core/reply_limit.h"
#include "core/utf16.h"
#include "wire/message.h"
#include "types/bigint_value.h"
#include "types/binary_values.h"
#include "types/datetime_values.h"
#include "types/floating_values.h"
#include "types/integer_values.h"
#include "types/text_values.h"

namespace vordo {

// These defaults touch neither the buffer nor the length. ToChar and ToBinary have no default
// among them.
int TypedValue::ToBit(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToTinyInt(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToShort(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToLong(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToFloat(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToDouble(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToDate(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToTime(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToTimestamp(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToUShort(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToULong(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToUTinyInt(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToSBigInt(void*, SQLLEN*) const { return CONV_LOST; }
int TypedValue::ToUBigInt(void*, SQLLEN*) const { return CONV_LOST; }

int TypedValue::Convert(ConversionTarget target, void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return CoarseOutcome(ConvertDetailed(target, buffer, bufferLength, length));
}

int TypedValue::ConvertDetailed(ConversionTarget target, void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    switch (target) {
    case kToChar: return ToChar(buffer, bufferLength, length);
    case kToBinary: return ToBinary(buffer, bufferLength, length);
    case kToBit: return ToBit(buffer, length);
    case kToTinyInt: return ToTinyInt(buffer, length);
    case kToUTinyInt: return ToUTinyInt(buffer, length);
    case kToShort: return ToShort(buffer, length);
    case kToUShort: return ToUShort(buffer, length);
    case kToLong: return ToLong(buffer, length);
    case kToULong: return ToULong(buffer, length);
    case kToFloat: return ToFloat(buffer, length);
    case kToDouble: return ToDouble(buffer, length);
    case kToDate: return ToDate(buffer, length);
    case kToTime: return ToTime(buffer, length);
    case kToTimestamp: return ToTimestamp(buffer, length);
    case kToSBigInt: return ToSBigInt(buffer, length);
    case kToUBigInt: return ToUBigInt(buffer, length);
    case kToWChar: return ToWChar(buffer, bufferLength, length);
    default: return CONV_LOST;
    }
}

namespace {

// A cut in front of a surrogate pair leaves the last unit before the NUL
// empty. Applications that read a value in pieces take every piece but
// the last as full to that unit (pyodbc does), and join the pieces' units,
// so the pair's first half goes there and the next piece starts with its
// second. False when memory runs out.
bool FillPairHalf(const char* utf8, size_t n, void* buffer, size_t room) {
    void* wider = AllocateMemory(2 * (room + 1));
    if (!wider)
        return false;
    Utf8ToUtf16(utf8, n, wider, room + 1);
    char* out = static_cast<char*>(buffer);
    memcpy(out + 2 * (room - 2), static_cast<char*>(wider) + 2 * (room - 2), 2);
    memset(out + 2 * (room - 1), 0, 2);
    FreeMemory(wider);
    return true;
}

}  // namespace

int TypedValue::ToWChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // The whole text first. A number refuses a buffer too small for its
    // whole digits, so the first size covers its display size; a text's is
    // its loaded length, and a longer text (the hex of bytes) is asked again
    // with the length the first attempt reported.
    uint32_t display = DisplaySize() < 4096 ? DisplaySize() : 4096;
    SQLLEN need = SQLLEN(display > this->length ? display : this->length) + 64;
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* text = static_cast<char*>(AllocateMemory(size_t(need) + 1));
        if (!text)
            return -1;
        SQLLEN n = 0;
        int result = ToChar(text, need + 1, &n);
        if (result == CONV_TRUNCATED && n > need && attempt == 0) {
            FreeMemory(text);
            need = n;
            continue;
        }
        if (result != CONV_OK) {
            FreeMemory(text);
            return result == CONV_LOST ? CONV_LOST : -1;
        }
        size_t room = bufferLength > 0 ? size_t(bufferLength) / 2 : 0;
        Utf16Out out = Utf8ToUtf16(text, size_t(n), buffer, room);
        bool filled =
            !out.truncated || !buffer || out.written + 2 != room || FillPairHalf(text, size_t(n), buffer, room);
        FreeMemory(text);
        if (!filled)
            return -1;
        if (length)
            *length = SQLLEN(2 * out.total);
        return out.truncated ? CONV_TRUNCATED : CONV_OK;
    }
    return -1;
}

namespace {

// Gives each class a plain function with one common signature, so that the table can hold its
// address.
template <class T>
TypedValue* Make() {
    return new T;
}

struct ClassEntry {
    int32_t sqlType;
    TypedValue* (*make)();
    bool variableLength;  // the length member follows the loaded value
};

// DECIMAL and DOUBLE columns arrive in the NUMERIC and double forms.
constexpr ClassEntry kClasses[] = {
    {SQL_BIGINT, Make<BigIntValue>, false},
    {SQL_BINARY, Make<BinaryValue>, false},
    {SQL_BIT, Make<BitValue>, false},
    {SQL_CHAR, Make<CharValue>, false},
    {SQL_DATE, Make<DateValue>, false},
    {SQL_FLOAT, Make<FloatValue>, false},
    {SQL_DOUBLE, Make<FloatValue>, false},
    {SQL_INTEGER, Make<IntegerValue>, false},
    {SQL_LONGVARBINARY, Make<LongVarBinaryValue>, true},
    {SQL_LONGVARCHAR, Make<LongVarCharValue>, true},
    {SQL_NUMERIC, Make<NumericValue>, false},
    {SQL_DECIMAL, Make<NumericValue>, false},
    {SQL_REAL, Make<RealValue>, false},
    {SQL_SMALLINT, Make<SmallIntValue>, false},
    {SQL_TIME, Make<TimeValue>, false},
    {SQL_TIMESTAMP, Make<TimestampValue>, false},
    {SQL_TINYINT, Make<TinyIntValue>, false},
    {SQL_VARBINARY, Make<VarBinaryValue>, true},
    {SQL_VARCHAR, Make<VarCharValue>, true},
};

}  // namespace

uint32_t PaddedLength(uint32_t declared) {
    uint32_t most = MaxReplyLength();
    return declared < most ? declared : most;
}

bool KnownSqlType(int32_t sqlType) {
    for (const ClassEntry& entry : kClasses)
        if (entry.sqlType == sqlType)
            return true;
    return false;
}

TypedValue* CreateTypedValue(const ColumnDescription& description) {
    for (const ClassEntry& entry : kClasses) {
        if (entry.sqlType != description.sqlType)
            continue;
        std::unique_ptr<TypedValue> value(entry.make());
        if (!value || !value->description.CopyFrom(description))
            return nullptr;
        if (!entry.variableLength)
            value->length = description.length;
        return value.release();
    }
    return nullptr;
}

}  // namespace vordo
