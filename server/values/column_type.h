// ColumnType: what the server tells the client about one result column,
// and what decides the wire form of its values.
#pragma once

#include <cstdint>
#include <string>

namespace vordad {

struct ColumnType {
    std::string name;
    std::string owner;
    std::string table;
    int16_t sqlType = 0;  // an ODBC SQL type number
    uint32_t length = 0;
    uint32_t precision = 0;
    int16_t scale = 0;
    int16_t nullability = 2;  // SQL_NULLABLE_UNKNOWN
    bool updatable = false;
};

// The description of a declared SQL type name such as "VARCHAR(30)" or
// "DECIMAL(10,2)", case-insensitive; false when the name says nothing this
// table knows (the caller then describes the column from its values).
bool DescribeDeclaredType(const std::string& declared, ColumnType& type);

// The description of a column without a declared type, from the kind of
// value it holds (Value::Kind as int, so that engines need not know Value).
void DescribeByValueKind(int kind, ColumnType& type);

}  // namespace vordad
