// BoundParameter: one SQLBindParameter binding of a statement, where its value
// is read from at the next execution, and that value in wire form.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "base/list.h"

namespace vordo {

class BoundParameter : public CQLListItem {
public:
    BoundParameter(SQLSMALLINT cType, SQLLEN* lengthPointer, SQLPOINTER boundBuffer, SQLUSMALLINT number,
                   SQLULEN precision, SQLSMALLINT paramType, SQLSMALLINT scale, SQLSMALLINT sqlType,
                   SQLLEN bufferLength);
    ~BoundParameter() override;

    // A new binding for the same parameter number: drops the converted value
    // and any data supplied at execution, and reads from the new buffer.
    void Rebind(SQLSMALLINT cType, SQLLEN* lengthPointer, SQLPOINTER boundBuffer, SQLULEN precision,
                SQLSMALLINT paramType, SQLSMALLINT scale, SQLSMALLINT sqlType, SQLLEN bufferLength);

    // Points the current value at value (null: none), freeing accumulated data.
    void SetCurrent(SQLPOINTER value);
    // Adds a piece behind the data accumulated so far (length may be SQL_NTS);
    // false when memory runs out, leaving the earlier pieces in place.
    bool Append(const void* bytes, SQLLEN length);

    // The length of what the conversion may read at the current value: the
    // accumulated count while the record owns data, else the bound buffer length.
    SQLLEN SuppliedLength() const { return ownsCurrent ? accumulatedLength : cbValueMax; }

    // Converted value steps used by the conversion.
    void ReleaseConverted();
    // A fresh, zeroed converted value of n bytes (NULL flag set until the caller
    // clears it); null when memory runs out.
    uint8_t* TakeConverted(uint32_t n);

    SQLSMALLINT fCType;
    uint8_t* convertedValue = nullptr;
    uint32_t convertedLength = 0;
    SQLPOINTER currentValue;
    SQLLEN* pcbValue;
    // The length pointer of the parameter set being converted: pcbValue, or
    // its element for a later set of an array.
    SQLLEN* currentLength;
    SQLPOINTER rgbValue;
    SQLUSMALLINT ipar;
    SQLULEN cbColDef;
    SQLSMALLINT fParamType;
    SQLSMALLINT ibScale;
    SQLSMALLINT fSqlType;
    SQLLEN cbValueMax;
    // Bytes at currentValue while ownsCurrent.
    SQLLEN accumulatedLength = 0;
    bool convertedNull = true;
    bool ownsCurrent = false;

private:
    void FreeAccumulated();
};

using ParameterList = TypedList<BoundParameter>;

}  // namespace vordo
