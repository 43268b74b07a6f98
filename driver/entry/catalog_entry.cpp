// Exported entry points of the catalog functions and SQLGetTypeInfo.
#include "entry/entry.h"

#include "info/type_info.h"
#include "statements/catalog.h"
#include "statements/statement.h"

using namespace vordo;

namespace {

// The entry line's head: the function and its handle (the calls with
// numeric arguments add those).
auto Head(SQLHSTMT hstmt) {
    // The handle is captured by copy because the lambda runs after Head has returned, when a
    // reference to the parameter would dangle. The function name arrives as an argument, so the
    // same head serves every call without numbers.
    return [=](const char* function) { TraceLine('A', 2, "%s: hstmt=0x%08lx", function, Hex(hstmt)); };
}

// values: the text arguments as the function takes them; their names come
// from the call's signature (statements/catalog.h).
template <CatalogCall C, size_t N, class EntryHead>
SQLRETURN Catalog(SQLHSTMT hstmt, const CatalogValue (&values)[N], EntryHead head, const CatalogNumbers& numbers = {}) {
    // N is deduced from the braced list in the entry point, so adding or dropping a pair there
    // changes what is checked here. The check gets no run-time argument, just the call and the
    // count.
    CheckCatalogValues<C, N>();
    // The captures are references: values and numbers may be temporaries of the entry point's
    // return statement, which last until Catalog returns. Neither lambda may be kept longer than
    // that.
    auto entry = [&] {
        // The head goes first, so that in the trace the text arguments follow the function they
        // belong to.
        head(SignatureOf(C).function);
        TraceCatalogTexts(C, values);
    };
    // The entry lambda works from the raw hstmt alone, while RunCatalog needs the Statement that
    // ApiCall passes in. Tracing therefore does not depend on having an object.
    return ApiCall<Statement>(hstmt, entry, [&](Statement& stmt) { return RunCatalog(stmt, C, values, numbers); });
}

}  // namespace

extern "C" {

// Pointers and lengths go on as the application gave them: a null text or SQL_NTS is not
// interpreted at this level, here or in the entry points below.
SQLRETURN SQLTables(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                    SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szTableType,
                    SQLSMALLINT cbTableType) {
    // The position of a pair is its meaning, since the names come from the signature. Two swapped
    // pairs would still compile, but be traced and passed under each other's names.
    return Catalog<CatalogCall::Tables>(hstmt,
                                        {{szTableQualifier, cbTableQualifier},
                                         {szTableOwner, cbTableOwner},
                                         {szTableName, cbTableName},
                                         {szTableType, cbTableType}},
                                        Head(hstmt));
}

SQLRETURN SQLColumns(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                     SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                     SQLSMALLINT cbColumnName) {
    // The list has the same shape as that of SQLTables, with a column name in fourth place instead
    // of the table type; the CatalogCall argument alone tells the two apart.
    return Catalog<CatalogCall::Columns>(hstmt,
                                         {{szTableQualifier, cbTableQualifier},
                                          {szTableOwner, cbTableOwner},
                                          {szTableName, cbTableName},
                                          {szColumnName, cbColumnName}},
                                         Head(hstmt));
}

SQLRETURN SQLStatistics(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                        SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fUnique,
                        SQLUSMALLINT fAccuracy) {
    // A head of its own, because the shared one prints just the handle. The name still comes from
    // the signature through the parameter, so it is not repeated in the format.
    auto head = [=](const char* function) {
        TraceLine('A', 2, "%s: hstmt=0x%08lx, fUnique=%u, fAccuracy=%u", function, Hex(hstmt), fUnique, fAccuracy);
    };
    // The numbers are positional too: fUnique first, then fAccuracy, in the order of the trace
    // line above.
    return Catalog<CatalogCall::Statistics>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}}, head,
        {fUnique, fAccuracy});
}

SQLRETURN SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                             SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                             SQLSMALLINT cbTableName) {
    // Without a numbers argument the default applies, an empty-braced CatalogNumbers.
    return Catalog<CatalogCall::TablePrivileges>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
        Head(hstmt));
}

SQLRETURN SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szTableQualifier,
                            SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                            SQLCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fScope,
                            SQLUSMALLINT fNullable) {
    // The numbers stand apart in the parameter list, fColType before the texts and the other two
    // after them; the trace line brings them together.
    auto head = [=](const char* function) {
        TraceLine('A', 2, "%s: hstmt=0x%08lx, fColType=%u, fScope=%u, fNullable=%u", function, Hex(hstmt), fColType,
                  fScope, fNullable);
    };
    // fColType leads the numbers, so the first place holds a column type here but fUnique in
    // SQLStatistics. What a place means depends on the CatalogCall.
    return Catalog<CatalogCall::SpecialColumns>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}}, head,
        {fColType, fScope, fNullable});
}

SQLRETURN SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                              SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                              SQLSMALLINT cbTableName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    // Four pairs as in SQLColumns; a wrong CatalogCall here would pass a check that goes by the
    // count alone.
    return Catalog<CatalogCall::ColumnPrivileges>(hstmt,
                                                  {{szTableQualifier, cbTableQualifier},
                                                   {szTableOwner, cbTableOwner},
                                                   {szTableName, cbTableName},
                                                   {szColumnName, cbColumnName}},
                                                  Head(hstmt));
}

SQLRETURN SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                         SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName) {
    return Catalog<CatalogCall::PrimaryKeys>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
        Head(hstmt));
}

SQLRETURN SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkTableQualifier, SQLSMALLINT cbPkTableQualifier,
                         SQLCHAR* szPkTableOwner, SQLSMALLINT cbPkTableOwner, SQLCHAR* szPkTableName,
                         SQLSMALLINT cbPkTableName, SQLCHAR* szFkTableQualifier, SQLSMALLINT cbFkTableQualifier,
                         SQLCHAR* szFkTableOwner, SQLSMALLINT cbFkTableOwner, SQLCHAR* szFkTableName,
                         SQLSMALLINT cbFkTableName) {
    // The primary key table fills the first three places and the foreign key table the last three.
    // Exchanging the halves would turn the question round, from the keys that refer to a table to
    // the keys it holds.
    return Catalog<CatalogCall::ForeignKeys>(hstmt,
                                             {{szPkTableQualifier, cbPkTableQualifier},
                                              {szPkTableOwner, cbPkTableOwner},
                                              {szPkTableName, cbPkTableName},
                                              {szFkTableQualifier, cbFkTableQualifier},
                                              {szFkTableOwner, cbFkTableOwner},
                                              {szFkTableName, cbFkTableName}},
                                             Head(hstmt));
}

SQLRETURN SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier, SQLCHAR* szProcOwner,
                        SQLSMALLINT cbProcOwner, SQLCHAR* szProcName, SQLSMALLINT cbProcName) {
    // The procedure's name takes the third place, where the table calls have the table name.
    return Catalog<CatalogCall::Procedures>(
        hstmt, {{szProcQualifier, cbProcQualifier}, {szProcOwner, cbProcOwner}, {szProcName, cbProcName}}, Head(hstmt));
}

SQLRETURN SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                              SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLCHAR* szProcName,
                              SQLSMALLINT cbProcName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    // The fourth place narrows by column, as in SQLColumns, but for the columns of a procedure.
    return Catalog<CatalogCall::ProcedureColumns>(hstmt,
                                                  {{szProcQualifier, cbProcQualifier},
                                                   {szProcOwner, cbProcOwner},
                                                   {szProcName, cbProcName},
                                                   {szColumnName, cbColumnName}},
                                                  Head(hstmt));
}

// Has no text arguments, so it bypasses Catalog and hands ApiCall its entry line and work
// directly. The type is signed and traced with %d because ODBC has negative type codes, such as -1
// for SQL_LONGVARCHAR.
SQLRETURN SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT fSqlType) {
    return ApiCall<Statement>(hstmt, Entry("SQLGetTypeInfo: hstmt=0x%08lx, fSqlType=%d", Hex(hstmt), fSqlType),
                              [&](Statement& stmt) { return GetTypeInfo(stmt, fSqlType); });
}

}  // extern "C"
