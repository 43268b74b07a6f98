// Through the unixODBC driver manager against a real vordad, on either
// engine: a statement that fails inside a manual-commit transaction undoes
// only itself (through pyodbc, whose connections start in one, and through
// the ODBC calls); on PostgreSQL, the commands it runs only outside a
// transaction block run prepared as they do at once, one set or several.
#include <gtest/gtest.h>

#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/system_fixture.h"
#include "support/vordad_process.h"

using vtest::Diagnostic;

namespace {

const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

class StatementRollback : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
    }
    // The outcome of sql on a new statement, prepared (SQLPrepare and
    // SQLExecute, sets parameter sets of none) or at once: "" when it ran,
    // else its first record.
    std::string Run(const std::string& sql, bool prepared, SQLULEN sets = 1) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        SQLRETURN rc;
        if (prepared) {
            rc = SQLPrepare(stmt, Sql(sql), SQL_NTS);
            SQLULEN processed = 0;
            if (SQL_SUCCEEDED(rc) && sets > 1)
                rc = SQLParamOptions(stmt, sets, &processed);
            if (SQL_SUCCEEDED(rc))
                rc = SQLExecute(stmt);
        } else {
            rc = SQLExecDirect(stmt, Sql(sql), SQL_NTS);
        }
        std::string outcome = SQL_SUCCEEDED(rc) ? "" : Diagnostic(SQL_HANDLE_STMT, stmt);
        if (!SQL_SUCCEEDED(rc) && outcome.empty())
            outcome = "failed without a record";
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return outcome;
    }
    SQLRETURN Autocommit(bool on) {
        return SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                 reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    }
};

TEST_F(StatementRollback, PyodbcCommitsAroundAFailedStatement) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 60 " + python + " '" + kClients +
                                            "pyodbc_statement_rollback.py' 'DSN=" + dsn + ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc statement rollback: all checks passed"), std::string::npos) << output;
}

TEST_F(StatementRollback, TheCallsCommitAroundAFailedStatement) {
    Exec("CREATE TABLE rolled (k INTEGER PRIMARY KEY)");
    SQLHDBC observer = SecondConnection();
    ASSERT_EQ(Autocommit(false), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    for (bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "at once");
        std::string k = prepared ? "10" : "20";
        EXPECT_EQ(Run("INSERT INTO rolled VALUES (" + k + ")", prepared), "");
        EXPECT_NE(Run("DROP TABLE nope", prepared), "");
        EXPECT_NE(Run("INSERT INTO rolled VALUES (" + k + ")", prepared), "") << "a duplicate key";
        EXPECT_EQ(Run("INSERT INTO rolled VALUES (" + k + " + 1)", prepared), "") << "the transaction goes on";
        EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM rolled", observer), prepared ? 2 : 0) << "nothing seen before";
        ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    }
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM rolled", observer), 4);
    EXPECT_EQ(QueryLong("SELECT SUM(k) FROM rolled", observer), 10 + 11 + 20 + 21);
}

TEST_F(StatementRollback, CommandsOutsideATransactionBlockRunPrepared) {
    if (!vtest::VordadProcess::OnPostgres())
        GTEST_SKIP() << "PostgreSQL's commands";
    Exec("CREATE TABLE big (k INTEGER)");
    struct Command {
        const char* sql;
        bool repeats;  // runs again as it is
    };
    const Command commands[] = {
        {"VACUUM ANALYZE", true},
        {"VACUUM big", true},
        {"CREATE INDEX CONCURRENTLY big_k ON big (k)", false},
        {"REINDEX INDEX CONCURRENTLY big_k", true},
        {"DROP INDEX CONCURRENTLY big_k", false},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Run(c.sql, true), "") << "SQLPrepare and SQLExecute in autocommit";
        if (c.repeats) {
            EXPECT_EQ(Run(c.sql, false), "") << "SQLExecDirect";
            EXPECT_EQ(Run(c.sql, true, 2), "") << "two parameter sets";
        }
    }
    // Inside a transaction PostgreSQL refuses them, and says why.
    ASSERT_EQ(Autocommit(false), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(Run("INSERT INTO big VALUES (1)", false), "");
    for (bool prepared : {true, false}) {
        std::string refused = Run("VACUUM big", prepared);
        EXPECT_EQ(refused.substr(0, 5), "25000") << refused;
        EXPECT_NE(refused.find("VACUUM cannot run inside a transaction block"), std::string::npos) << refused;
    }
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM big"), 1);
}

}  // namespace
