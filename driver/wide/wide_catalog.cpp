// The wide entry points of the catalog functions: each text argument in
// UTF-8, then the narrow catalog call.
#include "entry/entry.h"

#include "statements/catalog.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

// The converted arguments and the names the trace gives them.
template <size_t N>
struct WideTexts {
    const WideArg* args[N];
    const char* names[N];

    SQLRETURN Run(SQLHSTMT hstmt, CatalogCall call, const char* function, const CatalogNumbers& numbers = {}) const {
        CatalogText texts[N];
        for (size_t i = 0; i < N; ++i)
            texts[i] = {names[i], args[i]->Text(), args[i]->ShortLength()};
        auto entry = [&] {
            TraceLine('A', 2, "%s: hstmt=0x%08lx", function, Hex(hstmt));
            TraceCatalogTexts(texts, int(N));
        };
        return ApiCall<Statement>(hstmt, entry, [&](Statement& stmt) {
            for (const WideArg* arg : args)
                if (SQLRETURN rc = arg->Check(stmt))
                    return rc;
            return RunCatalog(stmt, call, texts, int(N), numbers);
        });
    }
};

}  // namespace

extern "C" {

SQLRETURN SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner,
                     SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szTableType,
                     SQLSMALLINT cbTableType) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName),
        y(szTableType, cbTableType);
    WideTexts<4> texts{{&q, &o, &t, &y}, {"szTableQualifier", "szTableOwner", "szTableName", "szTableType"}};
    return texts.Run(hstmt, CatalogCall::Tables, "SQLTablesW");
}

SQLRETURN SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner,
                      SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLWCHAR* szColumnName,
                      SQLSMALLINT cbColumnName) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName),
        c(szColumnName, cbColumnName);
    WideTexts<4> texts{{&q, &o, &t, &c}, {"szTableQualifier", "szTableOwner", "szTableName", "szColumnName"}};
    return texts.Run(hstmt, CatalogCall::Columns, "SQLColumnsW");
}

SQLRETURN SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                         SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                         SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName);
    WideTexts<3> texts{{&q, &o, &t}, {"szTableQualifier", "szTableOwner", "szTableName"}};
    CatalogNumbers numbers;
    numbers.first = fUnique;
    numbers.second = fAccuracy;
    return texts.Run(hstmt, CatalogCall::Statistics, "SQLStatisticsW", numbers);
}

SQLRETURN SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                              SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                              SQLSMALLINT cbTableName) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName);
    WideTexts<3> texts{{&q, &o, &t}, {"szTableQualifier", "szTableOwner", "szTableName"}};
    return texts.Run(hstmt, CatalogCall::TablePrivileges, "SQLTablePrivilegesW");
}

SQLRETURN SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szTableQualifier,
                             SQLSMALLINT cbTableQualifier, SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                             SQLWCHAR* szTableName, SQLSMALLINT cbTableName, SQLUSMALLINT fScope,
                             SQLUSMALLINT fNullable) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName);
    WideTexts<3> texts{{&q, &o, &t}, {"szTableQualifier", "szTableOwner", "szTableName"}};
    CatalogNumbers numbers;
    numbers.first = fColType;
    numbers.second = fScope;
    numbers.third = fNullable;
    return texts.Run(hstmt, CatalogCall::SpecialColumns, "SQLSpecialColumnsW", numbers);
}

SQLRETURN SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                               SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                               SQLSMALLINT cbTableName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName),
        c(szColumnName, cbColumnName);
    WideTexts<4> texts{{&q, &o, &t, &c}, {"szTableQualifier", "szTableOwner", "szTableName", "szColumnName"}};
    return texts.Run(hstmt, CatalogCall::ColumnPrivileges, "SQLColumnPrivilegesW");
}

SQLRETURN SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                          SQLWCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLWCHAR* szTableName,
                          SQLSMALLINT cbTableName) {
    WideArg q(szTableQualifier, cbTableQualifier), o(szTableOwner, cbTableOwner), t(szTableName, cbTableName);
    WideTexts<3> texts{{&q, &o, &t}, {"szTableQualifier", "szTableOwner", "szTableName"}};
    return texts.Run(hstmt, CatalogCall::PrimaryKeys, "SQLPrimaryKeysW");
}

SQLRETURN SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR* szPkTableQualifier, SQLSMALLINT cbPkTableQualifier,
                          SQLWCHAR* szPkTableOwner, SQLSMALLINT cbPkTableOwner, SQLWCHAR* szPkTableName,
                          SQLSMALLINT cbPkTableName, SQLWCHAR* szFkTableQualifier, SQLSMALLINT cbFkTableQualifier,
                          SQLWCHAR* szFkTableOwner, SQLSMALLINT cbFkTableOwner, SQLWCHAR* szFkTableName,
                          SQLSMALLINT cbFkTableName) {
    WideArg pq(szPkTableQualifier, cbPkTableQualifier), po(szPkTableOwner, cbPkTableOwner),
        pt(szPkTableName, cbPkTableName), fq(szFkTableQualifier, cbFkTableQualifier),
        fo(szFkTableOwner, cbFkTableOwner), ft(szFkTableName, cbFkTableName);
    WideTexts<6> texts{{&pq, &po, &pt, &fq, &fo, &ft},
                       {"szPkTableQualifier", "szPkTableOwner", "szPkTableName", "szFkTableQualifier", "szFkTableOwner",
                        "szFkTableName"}};
    return texts.Run(hstmt, CatalogCall::ForeignKeys, "SQLForeignKeysW");
}

SQLRETURN SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier, SQLWCHAR* szProcOwner,
                         SQLSMALLINT cbProcOwner, SQLWCHAR* szProcName, SQLSMALLINT cbProcName) {
    WideArg q(szProcQualifier, cbProcQualifier), o(szProcOwner, cbProcOwner), n(szProcName, cbProcName);
    WideTexts<3> texts{{&q, &o, &n}, {"szProcQualifier", "szProcOwner", "szProcName"}};
    return texts.Run(hstmt, CatalogCall::Procedures, "SQLProceduresW");
}

SQLRETURN SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                               SQLWCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLWCHAR* szProcName,
                               SQLSMALLINT cbProcName, SQLWCHAR* szColumnName, SQLSMALLINT cbColumnName) {
    WideArg q(szProcQualifier, cbProcQualifier), o(szProcOwner, cbProcOwner), n(szProcName, cbProcName),
        c(szColumnName, cbColumnName);
    WideTexts<4> texts{{&q, &o, &n, &c}, {"szProcQualifier", "szProcOwner", "szProcName", "szColumnName"}};
    return texts.Run(hstmt, CatalogCall::ProcedureColumns, "SQLProcedureColumnsW");
}

}  // extern "C"
