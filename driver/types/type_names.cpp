/*
 * Maps SQL type numbers to the names reported for columns, and sorts the character and binary
 * types from the rest.
 */
#include "types/type_names.h"

#include <sql.h>
#include <sqlext.h>

namespace vordo {

namespace {

struct TypeNameEntry {
    int32_t sqlType;
    const char* name;
};

constexpr TypeNameEntry kTypeNames[] = {
    {SQL_BIT, "BIT"},
    {SQL_TINYINT, "TINYINT"},
    {SQL_BIGINT, "BIGINT"},
    {SQL_LONGVARBINARY, "LONGVARBINARY"},
    {SQL_VARBINARY, "VARBINARY"},
    {SQL_BINARY, "BINARY"},
    {SQL_LONGVARCHAR, "LONGVARCHAR"},
    {SQL_CHAR, "CHAR"},
    {SQL_NUMERIC, "NUMERIC"},
    {SQL_DECIMAL, "NUMERIC"},
    {SQL_INTEGER, "INTEGER"},
    {SQL_SMALLINT, "SMALLINT"},
    {SQL_FLOAT, "FLOAT"},
    {SQL_DOUBLE, "FLOAT"},
    {SQL_REAL, "REAL"},
    {SQL_DATE, "DATE"},
    {SQL_TIME, "TIME"},
    {SQL_TIMESTAMP, "TIMESTAMP"},
    {SQL_VARCHAR, "VARCHAR"},
};

}  // namespace

// Scans the table in order. The result points to a string literal, so the caller must not free it.
// SQL_TYPE_DATE and its time relatives have no row and give null; SQL_DATE has one.
const char* TypeName(int32_t sqlType) {
    for (const TypeNameEntry& entry : kTypeNames) {
        if (entry.sqlType == sqlType)
            return entry.name;
    }
    return nullptr;
}

bool IsCharacterType(int32_t sqlType) {
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR;
}

bool IsBinaryType(int32_t sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

}  // namespace vordo
