// The catalog functions: one request each, answered with a result set that
// is then read like any other.
#pragma once

#include <cstdint>

#include <sql.h>

namespace vordo {

class Statement;

// One text argument of a catalog call: its name in the trace and its value.
struct CatalogText {
    const char* name;
    const SQLCHAR* text;
    SQLSMALLINT length;
};

enum class CatalogCall {
    Tables,
    Columns,
    Statistics,
    TablePrivileges,
    SpecialColumns,
    ColumnPrivileges,
    PrimaryKeys,
    ForeignKeys,
    Procedures,
    ProcedureColumns
};

// The numeric arguments, in the order the request carries them.
struct CatalogNumbers {
    int32_t first = 0;   // fUnique, or fColType
    int32_t second = 0;  // fAccuracy, or fScope
    int32_t third = 0;   // fNullable
};

void TraceCatalogTexts(const CatalogText* texts, int count);
SQLRETURN RunCatalog(Statement& stmt, CatalogCall call, const CatalogText* texts, int count,
                     const CatalogNumbers& numbers = {});

}  // namespace vordo
