// Exported entry points of the catalog functions and SQLGetTypeInfo.
#include "entry/entry.h"

#include "info/type_info.h"
#include "statements/catalog.h"
#include "statements/statement.h"

using namespace vordo;

namespace {

// The entry line, then the text arguments, before the handle is looked up.
template <size_t N, class... Args>
auto CatalogEntry(const CatalogText (&texts)[N], const char* format, Args... args) {
    // texts is captured by reference, so the array must stay alive until the closure has run;
    // format and args are copied, because they are parameters of this function and gone once it
    // returns. The level is tested once here, which spares both calls below when argument tracing
    // is off.
    return [=, &texts] {
        if (!TraceOn('A', 2))
            return;
        TraceLine('A', 2, format, args...);
        TraceCatalogTexts(texts, N);
    };
}

// Shared path of the calls whose entry line holds just the name and the handle. N is deduced from
// the array, so the count handed to RunCatalog cannot differ from the texts given. SQLStatistics
// and SQLSpecialColumns go to ApiCall themselves, as the format used here has no place for their
// numbers.
template <size_t N>
SQLRETURN Catalog(SQLHSTMT hstmt, CatalogCall call, const CatalogText (&texts)[N], const char* name,
                  const CatalogNumbers& numbers = {}) {
    // The handler refers to call, texts and numbers by reference, so it too has to run before this
    // function returns.
    return ApiCall<Statement>(hstmt, CatalogEntry(texts, "%s: hstmt=0x%08lx", name, Hex(hstmt)),
                              [&](Statement& stmt) { return RunCatalog(stmt, call, texts, N, numbers); });
}

}  // namespace

extern "C" {

// Each entry joins a parameter's name with its pointer and length, and the compiler cannot notice
// a length paired with the wrong text. Nothing is checked here: a null pointer or SQL_NTS is left
// to the code behind RunCatalog. Qualifier, owner and name come in this order in all the table
// calls.
SQLRETURN SQLTables(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                    SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szTableType,
                    SQLSMALLINT cbTableType) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName},
                                 {"szTableType", szTableType, cbTableType}};
    return Catalog(hstmt, CatalogCall::Tables, texts, "SQLTables");
}

// Has as many texts as SQLTables, but the fourth is a column name instead of a table type. The
// count therefore does not tell the two apart; the CatalogCall value does.
SQLRETURN SQLColumns(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                     SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                     SQLSMALLINT cbColumnName) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName},
                                 {"szColumnName", szColumnName, cbColumnName}};
    return Catalog(hstmt, CatalogCall::Columns, texts, "SQLColumns");
}

// fUnique and fAccuracy are numbers, so they travel beside the texts as first and second of
// CatalogNumbers; third is not assigned for this call.
SQLRETURN SQLStatistics(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                        SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
                        SQLUSMALLINT fAccuracy) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName}};
    CatalogNumbers numbers;
    numbers.first = fUnique;
    numbers.second = fAccuracy;
    // Goes to ApiCall directly to get both numbers into the entry line. The count 3 is written out
    // and must change with the array, whereas CatalogEntry takes its count from the array's type.
    return ApiCall<Statement>(
        hstmt,
        CatalogEntry(texts, "SQLStatistics: hstmt=0x%08lx, fUnique=%u, fAccuracy=%u", Hex(hstmt), fUnique, fAccuracy),
        [&](Statement& stmt) { return RunCatalog(stmt, CatalogCall::Statistics, texts, 3, numbers); });
}

// Passes no numbers, so the default argument of Catalog supplies an empty CatalogNumbers.
SQLRETURN SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                             SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                             SQLSMALLINT cbTableName) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName}};
    return Catalog(hstmt, CatalogCall::TablePrivileges, texts, "SQLTablePrivileges");
}

// fColType stands ahead of the texts in the parameter list and the other two numbers behind them.
// In CatalogNumbers they sit together, and their places alone tell them apart: first is fColType,
// second fScope, third fNullable.
SQLRETURN SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szTableQualifier,
                            SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                            SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fScope,
                            SQLUSMALLINT fNullable) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName}};
    CatalogNumbers numbers;
    numbers.first = fColType;
    numbers.second = fScope;
    numbers.third = fNullable;
    // The format and its arguments must agree in number and order, as they are matched only at run
    // time inside TraceLine. The count 3 again repeats the size of the array by hand.
    return ApiCall<Statement>(
        hstmt,
        CatalogEntry(texts, "SQLSpecialColumns: hstmt=0x%08lx, fColType=%u, fScope=%u, fNullable=%u", Hex(hstmt),
                     fColType, fScope, fNullable),
        [&](Statement& stmt) { return RunCatalog(stmt, CatalogCall::SpecialColumns, texts, 3, numbers); });
}

// The array is the same as in SQLColumns, so the CatalogCall value and the traced name are the
// only differences. A wrong value would still compile.
SQLRETURN SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                              SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                              SQLSMALLINT cbTableName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName},
                                 {"szColumnName", szColumnName, cbColumnName}};
    return Catalog(hstmt, CatalogCall::ColumnPrivileges, texts, "SQLColumnPrivileges");
}

// Takes the same three texts as SQLTablePrivileges and, like it, no numbers.
SQLRETURN SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                         SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    const CatalogText texts[] = {{"szTableQualifier", szTableQualifier, cbTableQualifier},
                                 {"szTableOwner", szTableOwner, cbTableOwner},
                                 {"szTableName", szTableName, cbTableName}};
    return Catalog(hstmt, CatalogCall::PrimaryKeys, texts, "SQLPrimaryKeys");
}

// Two tables share one array: entries 0 to 2 name the primary key table, entries 3 to 5 the
// foreign key table. ODBC lets an application name just one of them, but all six entries are
// passed on regardless, so that the foreign key texts keep their places when the first three are
// null.
SQLRETURN SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkTableQualifier, SQLSMALLINT cbPkTableQualifier,
                         SQLCHAR* szPkTableOwner, SQLSMALLINT cbPkTableOwner, SQLCHAR* szPkTableName,
                         SQLSMALLINT cbPkTableName, SQLCHAR* szFkTableQualifier, SQLSMALLINT cbFkTableQualifier,
                         SQLCHAR* szFkTableOwner, SQLSMALLINT cbFkTableOwner, SQLCHAR* szFkTableName,
                         SQLSMALLINT cbFkTableName) {
    const CatalogText texts[] = {{"szPkTableQualifier", szPkTableQualifier, cbPkTableQualifier},
                                 {"szPkTableOwner", szPkTableOwner, cbPkTableOwner},
                                 {"szPkTableName", szPkTableName, cbPkTableName},
                                 {"szFkTableQualifier", szFkTableQualifier, cbFkTableQualifier},
                                 {"szFkTableOwner", szFkTableOwner, cbFkTableOwner},
                                 {"szFkTableName", szFkTableName, cbFkTableName}};
    return Catalog(hstmt, CatalogCall::ForeignKeys, texts, "SQLForeignKeys");
}

// The procedure's qualifier, owner and name take the three places that a table's have in the table
// calls.
SQLRETURN SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier, SQLCHAR* szProcOwner,
                        SQLSMALLINT cbProcOwner, SQLCHAR* szProcName, SQLSMALLINT cbProcName) {
    const CatalogText texts[] = {{"szProcQualifier", szProcQualifier, cbProcQualifier},
                                 {"szProcOwner", szProcOwner, cbProcOwner},
                                 {"szProcName", szProcName, cbProcName}};
    return Catalog(hstmt, CatalogCall::Procedures, texts, "SQLProcedures");
}

// The column name comes fourth, as in SQLColumns, behind the three texts that SQLProcedures also
// takes.
SQLRETURN SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                              SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLCHAR* szProcName,
                              SQLSMALLINT cbProcName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    const CatalogText texts[] = {{"szProcQualifier", szProcQualifier, cbProcQualifier},
                                 {"szProcOwner", szProcOwner, cbProcOwner},
                                 {"szProcName", szProcName, cbProcName},
                                 {"szColumnName", szColumnName, cbColumnName}};
    return Catalog(hstmt, CatalogCall::ProcedureColumns, texts, "SQLProcedureColumns");
}

// Has no texts to trace, so it uses the plain Entry and calls GetTypeInfo instead of RunCatalog.
// The type is printed signed because ODBC has negative type codes, such as -1 for SQL_LONGVARCHAR.
SQLRETURN SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
    return ApiCall<Statement>(hstmt, Entry("SQLGetTypeInfo: hstmt=0x%08lx, fSqlType=%d", Hex(hstmt), fSqlType),
                              [&](Statement& stmt) { return GetTypeInfo(stmt, fSqlType); });
}

}  // extern "C"
