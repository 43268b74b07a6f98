// The catalog functions: one request each, answered with a result set that
// is then read like any other.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sql.h>

#include "core/diagnostics.h"
#include "wire/element_ids.h"

namespace vordo {

class Statement;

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

constexpr int kMaxCatalogTexts = 6;

// One text argument of a catalog function: its name in the entry trace, the
// request's text element that carries it, and the record for running out of
// memory while copying it (null: the usual one).
struct CatalogArgument {
    const char* name;
    Eid element;
    const Diag* memory;
};

// A catalog function's text arguments in the order it takes them. The one
// list of their names, which the narrow entry points (entry/) and the wide
// ones (wide/) both trace, and of the request elements they fill.
struct CatalogSignature {
    CatalogCall call;
    const char* function;  // the narrow name; the wide one ends in W
    CatalogArgument texts[kMaxCatalogTexts];

    constexpr size_t TextCount() const {
        size_t n = 0;
        while (n < kMaxCatalogTexts && texts[n].name)
            ++n;
        return n;
    }
};

inline constexpr CatalogSignature kCatalogSignatures[] = {
    {CatalogCall::Tables,
     "SQLTables",
     {{"szTableQualifier", Eid::tableQualifier, nullptr},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr},
      {"szTableType", Eid::tableType, &diag::kMemoryAllocationn}}},
    {CatalogCall::Columns,
     "SQLColumns",
     {{"szTableQualifier", Eid::tableQualifier, nullptr},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr},
      {"szColumnName", Eid::columnName, &diag::kMemoryAllcoation}}},
    {CatalogCall::Statistics,
     "SQLStatistics",
     {{"szTableQualifier", Eid::tableQualifier, nullptr},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr}}},
    {CatalogCall::TablePrivileges,
     "SQLTablePrivileges",
     {{"szTableQualifier", Eid::tableQualifier, nullptr},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr}}},
    {CatalogCall::SpecialColumns,
     "SQLSpecialColumns",
     {{"szTableQualifier", Eid::tableQualifier, nullptr},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr}}},
    {CatalogCall::ColumnPrivileges,
     "SQLColumnPrivileges",
     {{"szTableQualifier", Eid::tableQualifier, &diag::kMemoryAllcoation},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr},
      {"szColumnName", Eid::columnName, nullptr}}},
    {CatalogCall::PrimaryKeys,
     "SQLPrimaryKeys",
     {{"szTableQualifier", Eid::tableQualifier, nullptr},
      {"szTableOwner", Eid::tableOwner, nullptr},
      {"szTableName", Eid::tableName, nullptr}}},
    {CatalogCall::ForeignKeys,
     "SQLForeignKeys",
     {{"szPkTableQualifier", Eid::tableQualifier, nullptr},
      {"szPkTableOwner", Eid::tableOwner, nullptr},
      {"szPkTableName", Eid::tableName, nullptr},
      {"szFkTableQualifier", Eid::fkTableQualifier, nullptr},
      {"szFkTableOwner", Eid::fkTableOwner, nullptr},
      {"szFkTableName", Eid::fkTableName, nullptr}}},
    {CatalogCall::Procedures,
     "SQLProcedures",
     {{"szProcQualifier", Eid::tableQualifier, nullptr},
      {"szProcOwner", Eid::tableOwner, nullptr},
      {"szProcName", Eid::tableName, nullptr}}},
    {CatalogCall::ProcedureColumns,
     "SQLProcedureColumns",
     {{"szProcQualifier", Eid::tableQualifier, nullptr},
      {"szProcOwner", Eid::tableOwner, nullptr},
      {"szProcName", Eid::tableName, nullptr},
      {"szColumnName", Eid::columnName, nullptr}}},
};

constexpr const CatalogSignature& SignatureOf(CatalogCall call) { return kCatalogSignatures[static_cast<int>(call)]; }

constexpr bool SignaturesInCallOrder() {
    for (size_t i = 0; i < sizeof kCatalogSignatures / sizeof kCatalogSignatures[0]; ++i)
        if (static_cast<size_t>(kCatalogSignatures[i].call) != i)
            return false;
    return true;
}
static_assert(SignaturesInCallOrder(), "SignatureOf finds a call's row by its number");

// One text argument's value as the application passed it (the wide entry
// points: after UTF-8), in the order of the call's signature.
struct CatalogValue {
    const SQLCHAR* text;
    SQLSMALLINT length;
};

// An entry point passes one value per text argument of its call's
// signature: a list of any other length does not compile.
template <CatalogCall C, size_t N>
constexpr void CheckCatalogValues() {
    static_assert(N == SignatureOf(C).TextCount(), "one value per text argument of the catalog function");
}

// The numeric arguments, in the order the request carries them.
struct CatalogNumbers {
    int32_t first = 0;   // fUnique, or fColType
    int32_t second = 0;  // fAccuracy, or fScope
    int32_t third = 0;   // fNullable
};

// The text arguments' lines of the entry trace, each named by the signature.
void TraceCatalogTexts(CatalogCall call, const CatalogValue* values);
// values: one per text argument of the call's signature.
SQLRETURN RunCatalog(Statement& stmt, CatalogCall call, const CatalogValue* values, const CatalogNumbers& numbers = {});

}  // namespace vordo
