/*
 * Builds the column descriptions and nullable texts from which the server's own results are made;
 * the typed helpers differ only in the SQL type and sizes they pass to one shared function.
 */
#include "catalog/row_set.h"

#include "values/sql_type_codes.h"

namespace vordad {

namespace {

ColumnType Column(const char* name, int16_t sqlType, uint32_t length, uint32_t precision, bool nullable) {
    ColumnType c;
    c.name = name;
    c.sqlType = sqlType;
    c.length = length;
    c.precision = precision;
    c.nullability = nullable ? 1 : 0;
    return c;
}

}  // namespace

ColumnType VarcharColumn(const char* name, uint32_t length, bool nullable) {
    return Column(name, kSqlVarChar, length, length, nullable);
}

// Length is the size in bytes and precision the count of decimal digits: 2 bytes hold up to 32767,
// which has 5.
ColumnType SmallIntColumn(const char* name, bool nullable) { return Column(name, kSqlSmallInt, 2, 5, nullable); }

ColumnType IntegerColumn(const char* name, bool nullable) { return Column(name, kSqlInteger, 4, 10, nullable); }

Value TextOrNull(const std::string& text) { return text.empty() ? Value::Null() : Value::Text(text); }

}  // namespace vordad
