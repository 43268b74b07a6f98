// The wide entry points of the catalog functions: each text argument in
// UTF-8, then the narrow catalog call.
#include "entry/entry.h"

#include "statements/catalog.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

// One text argument as the application passed it.
struct WideValue {
    // Passed on as given: a null pointer or a length such as SQL_NTS is not interpreted in this
    // file but left to WideArg.
    const SQLWCHAR* text;
    SQLSMALLINT length;
};

// The arguments in UTF-8, made inside the call's frame.
template <size_t N>
struct Converted {
    // N is part of the type, so the array of converted arguments has exactly one element for each
    // argument passed, in the same order.
    explicit Converted(const WideValue (&values)[N]) {
        for (size_t i = 0; i < N; ++i)
            args[i].Convert(values[i].text, values[i].length);
    }
    // Fills the form that the catalog code takes. The order stays that of the arguments, since a
    // value carries no name and is known by its position alone.
    void Values(CatalogValue (&values)[N]) const {
        for (size_t i = 0; i < N; ++i)
            values[i] = {args[i].Text(), args[i].ShortLength()};
    }
    // Default-constructed first and filled by Convert in the constructor's loop. A conversion that
    // fails is not reported there; the call's body asks for it with Check.
    WideArg args[N];
};

// values: the text arguments as the function takes them; their names come
// from the call's signature (statements/catalog.h), as the narrow entry's.
template <CatalogCall C, size_t N>
SQLRETURN WideCatalog(SQLHSTMT hstmt, const WideValue (&values)[N], const CatalogNumbers& numbers = {}) {
    // N is deduced from the braced list at the call, so a pair left out there only changes N. Here
    // the count and the catalog call meet as compile-time constants.
    CheckCatalogValues<C, N>();
    // The three lambdas share one Converted: the first makes it, the second traces it and the
    // third checks it and runs the call. Capturing by reference is enough because the
    // application's pointers are used within this call.
    return ApiCallWith<Statement>(
        hstmt, [&] { return Converted<N>(values); },
        [&](const Converted<N>& converted) {
            // Made from the same Converted as the values of the run below, so the trace shows the
            // texts the catalog call gets.
            CatalogValue narrow[N];
            converted.Values(narrow);
            // The W is added to the function name of the signature, so one format serves all the
            // entry points and still tells a wide call from a narrow one.
            TraceLine('A', 2, "%sW: hstmt=0x%08lx", SignatureOf(C).function, Hex(hstmt));
            TraceCatalogTexts(C, narrow);
        },
        [&](Statement& stmt, const Converted<N>& converted) {
            // Arguments are checked in order and the first that gives a nonzero return code ends
            // the call, before RunCatalog has seen any of them. SQL_SUCCESS is 0, so it lets the
            // loop go on.
            for (const WideArg& arg : converted.args)
                if (SQLRETURN rc = arg.Check(stmt))
                    return rc;
            CatalogValue narrow[N];
            converted.Values(narrow);
            return RunCatalog(stmt, C, narrow, numbers);
        });
}

}  // namespace

extern "C" {

// The pairs must stand in the order of the function's signature. All have the same type, so two
// swapped pairs would compile and search with the wrong texts.
SQLRETURN SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner,
                     SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szTableType,
                     SQLSMALLINT cbTableType) {
    return WideCatalog<CatalogCall::Tables>(hstmt, {{szTableQualifier, cbTableQualifier},
                                                    {szTableOwner, cbTableOwner},
                                                    {szTableName, cbTableName},
                                                    {szTableType, cbTableType}});
}

// Differs from SQLTablesW in its fourth text, which is a column name here; the template argument
// is what tells RunCatalog how to take it.
SQLRETURN SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner,
                      SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
                      SQLSMALLINT cbColumnName) {
    return WideCatalog<CatalogCall::Columns>(hstmt, {{szTableQualifier, cbTableQualifier},
                                                     {szTableOwner, cbTableOwner},
                                                     {szTableName, cbTableName},
                                                     {szColumnName, cbColumnName}});
}

// The two numeric options are not texts and need no conversion; they travel in CatalogNumbers
// beside the three names, in the order unique, accuracy.
SQLRETURN SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                         SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                         SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
    return WideCatalog<CatalogCall::Statistics>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
        {fUnique, fAccuracy});
}

// Passes no numbers, so the default empty CatalogNumbers is used.
SQLRETURN SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                              SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                              SQLSMALLINT cbTableName) {
    return WideCatalog<CatalogCall::TablePrivileges>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}});
}

// The column type comes before the names in the ODBC signature, while scope and nullable come
// after them. The call below gathers all three behind the texts.
SQLRETURN SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szTableQualifier,
                             SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                             SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fScope,
                             SQLUSMALLINT fNullable) {
    // The numbers are told apart by position only: column type, scope, nullable.
    return WideCatalog<CatalogCall::SpecialColumns>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
        {fColType, fScope, fNullable});
}

// Takes the same four texts as SQLColumnsW; only the CatalogCall value separates the two requests.
SQLRETURN SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                               SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                               SQLSMALLINT cbTableName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return WideCatalog<CatalogCall::ColumnPrivileges>(hstmt, {{szTableQualifier, cbTableQualifier},
                                                              {szTableOwner, cbTableOwner},
                                                              {szTableName, cbTableName},
                                                              {szColumnName, cbColumnName}});
}

// Three texts and no numbers, as for SQLTablePrivilegesW, so again the CatalogCall value alone
// selects the result.
SQLRETURN SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                          SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                          SQLSMALLINT cbTableName) {
    return WideCatalog<CatalogCall::PrimaryKeys>(
        hstmt, {{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}});
}

// Six texts in two groups of three, the primary key table first. Exchanging the groups would still
// compile, but would ask for the keys in the opposite direction.
SQLRETURN SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR* szPkTableQualifier, SQLSMALLINT cbPkTableQualifier,
                          SQLWCHAR* szPkTableOwner, SQLSMALLINT cbPkTableOwner, SQLWCHAR* szPkTableName,
                          SQLSMALLINT cbPkTableName, SQLWCHAR* szFkTableQualifier, SQLSMALLINT cbFkTableQualifier,
                          SQLWCHAR* szFkTableOwner, SQLSMALLINT cbFkTableOwner, SQLWCHAR* szFkTableName,
                          SQLSMALLINT cbFkTableName) {
    return WideCatalog<CatalogCall::ForeignKeys>(hstmt, {{szPkTableQualifier, cbPkTableQualifier},
                                                         {szPkTableOwner, cbPkTableOwner},
                                                         {szPkTableName, cbPkTableName},
                                                         {szFkTableQualifier, cbFkTableQualifier},
                                                         {szFkTableOwner, cbFkTableOwner},
                                                         {szFkTableName, cbFkTableName}});
}

// The third text is a procedure name, in the place where the table functions have the table name.
SQLRETURN SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier, SQLWCHAR* szProcOwner,
                         SQLSMALLINT cbProcOwner, SQLWCHAR* szProcName, SQLSMALLINT cbProcName) {
    return WideCatalog<CatalogCall::Procedures>(
        hstmt, {{szProcQualifier, cbProcQualifier}, {szProcOwner, cbProcOwner}, {szProcName, cbProcName}});
}

// Adds the column name as the fourth text, so N is 4 here and 3 for SQLProceduresW.
SQLRETURN SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                               SQLWCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLWCHAR* szProcName,
                               SQLSMALLINT cbProcName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    return WideCatalog<CatalogCall::ProcedureColumns>(hstmt, {{szProcQualifier, cbProcQualifier},
                                                              {szProcOwner, cbProcOwner},
                                                              {szProcName, cbProcName},
                                                              {szColumnName, cbColumnName}});
}

}  // extern "C"
