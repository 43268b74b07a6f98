// The wide entry points of the catalog functions: each text argument in
// UTF-8, then the narrow catalog call.
#include "entry/entry.h"

#include "statements/catalog.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

// The arguments as the application passed them and the names the trace
// gives them; converted inside the call's frame.
template <size_t N>
struct WideTexts {
    struct Source {
        const SQLWCHAR* text;
        SQLSMALLINT length;
    };
    struct Converted {
        explicit Converted(const Source (&sources)[N]) {
            for (size_t i = 0; i < N; ++i)
                args[i].Convert(sources[i].text, sources[i].length);
        }
        WideArg args[N];
    };

    Source sources[N];
    const char* names[N];

    void Texts(const Converted& converted, CatalogText (&texts)[N]) const {
        for (size_t i = 0; i < N; ++i)
            texts[i] = {names[i], converted.args[i].Text(), converted.args[i].ShortLength()};
    }

    SQLRETURN Run(SQLHSTMT hstmt, CatalogCall call, const char* function, const CatalogNumbers& numbers = {}) const {
        return ApiCallWith<Statement>(
            hstmt, [&] { return Converted(sources); },
            [&](const Converted& converted) {
                CatalogText texts[N];
                Texts(converted, texts);
                TraceLine('A', 2, "%s: hstmt=0x%08lx", function, Hex(hstmt));
                TraceCatalogTexts(texts, int(N));
            },
            [&](Statement& stmt, const Converted& converted) {
                for (const WideArg& arg : converted.args)
                    if (SQLRETURN rc = arg.Check(stmt))
                        return rc;
                CatalogText texts[N];
                Texts(converted, texts);
                return RunCatalog(stmt, call, texts, int(N), numbers);
            });
    }
};

}  // namespace

extern "C" {

SQLRETURN SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner,
                     SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szTableType,
                     SQLSMALLINT cbTableType) {
    WideTexts<4> texts{{{szTableQualifier, cbTableQualifier},
                        {szTableOwner, cbTableOwner},
                        {szTableName, cbTableName},
                        {szTableType, cbTableType}},
                       {"szTableQualifier", "szTableOwner", "szTableName", "szTableType"}};
    return texts.Run(hstmt, CatalogCall::Tables, "SQLTablesW");
}

SQLRETURN SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner,
                      SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
                      SQLSMALLINT cbColumnName) {
    WideTexts<4> texts{{{szTableQualifier, cbTableQualifier},
                        {szTableOwner, cbTableOwner},
                        {szTableName, cbTableName},
                        {szColumnName, cbColumnName}},
                       {"szTableQualifier", "szTableOwner", "szTableName", "szColumnName"}};
    return texts.Run(hstmt, CatalogCall::Columns, "SQLColumnsW");
}

SQLRETURN SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                         SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                         SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
    WideTexts<3> texts{{{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
                       {"szTableQualifier", "szTableOwner", "szTableName"}};
    CatalogNumbers numbers;
    numbers.first = fUnique;
    numbers.second = fAccuracy;
    return texts.Run(hstmt, CatalogCall::Statistics, "SQLStatisticsW", numbers);
}

SQLRETURN SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                              SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                              SQLSMALLINT cbTableName) {
    WideTexts<3> texts{{{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
                       {"szTableQualifier", "szTableOwner", "szTableName"}};
    return texts.Run(hstmt, CatalogCall::TablePrivileges, "SQLTablePrivilegesW");
}

SQLRETURN SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szTableQualifier,
                             SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                             SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fScope,
                             SQLUSMALLINT fNullable) {
    WideTexts<3> texts{{{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
                       {"szTableQualifier", "szTableOwner", "szTableName"}};
    CatalogNumbers numbers;
    numbers.first = fColType;
    numbers.second = fScope;
    numbers.third = fNullable;
    return texts.Run(hstmt, CatalogCall::SpecialColumns, "SQLSpecialColumnsW", numbers);
}

SQLRETURN SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                               SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                               SQLSMALLINT cbTableName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    WideTexts<4> texts{{{szTableQualifier, cbTableQualifier},
                        {szTableOwner, cbTableOwner},
                        {szTableName, cbTableName},
                        {szColumnName, cbColumnName}},
                       {"szTableQualifier", "szTableOwner", "szTableName", "szColumnName"}};
    return texts.Run(hstmt, CatalogCall::ColumnPrivileges, "SQLColumnPrivilegesW");
}

SQLRETURN SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                          SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                          SQLSMALLINT cbTableName) {
    WideTexts<3> texts{{{szTableQualifier, cbTableQualifier}, {szTableOwner, cbTableOwner}, {szTableName, cbTableName}},
                       {"szTableQualifier", "szTableOwner", "szTableName"}};
    return texts.Run(hstmt, CatalogCall::PrimaryKeys, "SQLPrimaryKeysW");
}

SQLRETURN SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR* szPkTableQualifier, SQLSMALLINT cbPkTableQualifier,
                          SQLWCHAR* szPkTableOwner, SQLSMALLINT cbPkTableOwner, SQLWCHAR* szPkTableName,
                          SQLSMALLINT cbPkTableName, SQLWCHAR* szFkTableQualifier, SQLSMALLINT cbFkTableQualifier,
                          SQLWCHAR* szFkTableOwner, SQLSMALLINT cbFkTableOwner, SQLWCHAR* szFkTableName,
                          SQLSMALLINT cbFkTableName) {
    WideTexts<6> texts{{{szPkTableQualifier, cbPkTableQualifier},
                        {szPkTableOwner, cbPkTableOwner},
                        {szPkTableName, cbPkTableName},
                        {szFkTableQualifier, cbFkTableQualifier},
                        {szFkTableOwner, cbFkTableOwner},
                        {szFkTableName, cbFkTableName}},
                       {"szPkTableQualifier", "szPkTableOwner", "szPkTableName", "szFkTableQualifier", "szFkTableOwner",
                        "szFkTableName"}};
    return texts.Run(hstmt, CatalogCall::ForeignKeys, "SQLForeignKeysW");
}

SQLRETURN SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier, SQLWCHAR* szProcOwner,
                         SQLSMALLINT cbProcOwner, SQLWCHAR* szProcName, SQLSMALLINT cbProcName) {
    WideTexts<3> texts{{{szProcQualifier, cbProcQualifier}, {szProcOwner, cbProcOwner}, {szProcName, cbProcName}},
                       {"szProcQualifier", "szProcOwner", "szProcName"}};
    return texts.Run(hstmt, CatalogCall::Procedures, "SQLProceduresW");
}

SQLRETURN SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                               SQLWCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLWCHAR* szProcName,
                               SQLSMALLINT cbProcName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    WideTexts<4> texts{{{szProcQualifier, cbProcQualifier},
                        {szProcOwner, cbProcOwner},
                        {szProcName, cbProcName},
                        {szColumnName, cbColumnName}},
                       {"szProcQualifier", "szProcOwner", "szProcName", "szColumnName"}};
    return texts.Run(hstmt, CatalogCall::ProcedureColumns, "SQLProcedureColumnsW");
}

}  // extern "C"
