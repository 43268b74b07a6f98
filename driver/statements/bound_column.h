// BoundColumn: where SQLBindCol asked a column's values to go.
#pragma once

#include <cstdint>

#include <sql.h>

#include "base/list.h"
#include "types/conversion.h"

namespace vordo {

class BoundColumn : public CQLListItem {
public:
    BoundColumn(uint16_t column, SQLSMALLINT type, SQLPOINTER target, SQLLEN targetLength, SQLLEN* lengthOut)
        : cType(type), buffer(target), bufferLength(targetLength), length(lengthOut), column_(column) {}
    ~BoundColumn() override = default;

    uint16_t ColumnNumber() const { return column_; }

    SQLSMALLINT cType;  // as passed, not validated
    SQLPOINTER buffer;
    SQLLEN bufferLength;
    SQLLEN* length;  // may be null

    // The conversion last chosen for the column's SQL type, so that a fetch
    // chooses it once per result rather than once per row.
    int32_t targetSqlType = INT32_MIN;
    bool targetKnown = false;
    ConversionTarget target = ConversionTarget();

private:
    uint16_t column_;
};

}  // namespace vordo
