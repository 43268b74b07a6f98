// One statement handle used again through the unixODBC driver manager
// against a real vordad: the parameters still bound from an INSERT do not
// make a later statement with fewer markers fail, however it runs (pyodbc
// resets its parameters after each execution, so a program of its own
// shows it); and the Unicode driver hands out a long text with characters
// past U+FFFF in full pieces, read by pyodbc and by a program binding a
// buffer too small.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <vector>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

class ReusedStatement : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
        Exec("CREATE TABLE reuse (id INTEGER, v INTEGER)");
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, 0, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, values, 0, nullptr),
                  SQL_SUCCESS);
    }
    void TearDown() override {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }
    std::string Error() { return vtest::Diagnostic(SQL_HANDLE_STMT, stmt); }
    // Runs sql on stmt, directly or prepared and executed; its row count.
    SQLLEN Run(const std::string& sql, bool prepared) {
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLRETURN rc = SQL_ERROR;
        if (prepared) {
            rc = SQLPrepare(stmt, Sql(sql), SQL_NTS);
            if (SQL_SUCCEEDED(rc))
                rc = SQLExecute(stmt);
        } else {
            rc = SQLExecDirect(stmt, Sql(sql), SQL_NTS);
        }
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << sql << (prepared ? " (prepared): " : ": ") << Error();
        SQLLEN rows = -1;
        EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS) << sql;
        return rows;
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLINTEGER ids[2] = {1, 2};
    SQLINTEGER values[2] = {10, 20};
};

// Each step runs with both parameters bound: the statement takes what its
// markers name, directly and prepared alike.
TEST_F(ReusedStatement, StatementsWithFewerMarkersThanBindingsRun) {
    const struct {
        const char* sql;
        bool prepared;
        SQLLEN rows;
    } steps[] = {
        {"INSERT INTO reuse VALUES (?, ?)", true, 1},
        {"INSERT INTO reuse VALUES (?, ?)", false, 1},
        {"UPDATE reuse SET v = 2", false, 2},
        {"UPDATE reuse SET v = 3", true, 2},
        {"UPDATE reuse SET v = 4 WHERE id = ?", false, 2},
        {"DELETE FROM reuse WHERE id = ? AND v = 4", true, 2},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Run(step.sql, step.prepared), step.rows) << step.sql << (step.prepared ? " (prepared)" : "");
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM reuse"), 0);

    // A query without markers, its rows read as usual.
    ids[0] = 7;
    Run("INSERT INTO reuse VALUES (?, ?)", true);
    SQLFreeStmt(stmt, SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT id FROM reuse"), SQL_NTS))) << Error();
    SQLINTEGER id = 0;
    SQLLEN indicator = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt))) << Error();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, &indicator))) << Error();
    EXPECT_EQ(id, 7);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

// An array of two sets (batch requests, or one request per set with
// Extensions=No) through statements with fewer markers.
TEST_F(ReusedStatement, ArraysOfSetsTakeWhatTheMarkersName) {
    SQLULEN processed = 0;
    ASSERT_EQ(SQLParamOptions(stmt, 2, &processed), SQL_SUCCESS) << Error();
    EXPECT_EQ(Run("INSERT INTO reuse VALUES (?, ?)", true), 1);
    EXPECT_EQ(Run("UPDATE reuse SET v = v + 1 WHERE id = ?", true), 1);
    EXPECT_EQ(processed, 2u);
    EXPECT_EQ(QueryLong("SELECT SUM(v) FROM reuse"), 32);
    EXPECT_EQ(Run("UPDATE reuse SET v = v * 2", true), 2) << "the last set's count";
    EXPECT_EQ(processed, 2u);
    EXPECT_EQ(QueryLong("SELECT SUM(v) FROM reuse"), 128) << "each set ran the statement once";
}

// The Unicode driver through the manager, for the wide pieces.
class WidePieces : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        wideDsn = "wpieces" + server->Service();
        vtest::OdbcConfig::Get().AddDataSource(wideDsn, {{"Driver", vtest::OdbcConfig::Get().WideDriverName()},
                                                         {"Server", "127.0.0.1"},
                                                         {"Service", server->Service()}});
    }
    std::string wideDsn;
};

TEST_F(WidePieces, PyodbcReadsLongTextsPastTheFirstPlaneWhole) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 120 " + python + " '" + kClients +
                                            "pyodbc_pieces_client.py' 'DSN=" + wideDsn + ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc pieces: all checks passed"), std::string::npos) << output;
}

// A bound SQL_C_WCHAR buffer too small for the text: full to its last unit
// before the NUL, though that splits a pair, "01004", and the whole
// length; then SQLGetData pieces that join to the text.
TEST_F(WidePieces, BoundAndPiecewiseReadsFillEveryBuffer) {
    ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
    Exec("CREATE TABLE wide_text (t TEXT)");
    std::u16string text;
    for (int i = 0; i < 50; ++i)
        text += u"😀x";
    // The driver manager converts a narrow driver's text; the statement
    // goes as UTF-8 through the narrow connection.
    std::string utf8;
    for (int i = 0; i < 50; ++i)
        utf8 += "\xF0\x9F\x98\x80x";
    Exec("INSERT INTO wide_text VALUES ('" + utf8 + "')");

    SQLHDBC wide = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &wide), SQL_SUCCESS);
    std::string in = "DSN=" + wideDsn + ";UID=demo;PWD=secret";
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLDriverConnect(wide, nullptr, Sql(in), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        << vtest::Diagnostic(SQL_HANDLE_DBC, wide);
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, wide, &hstmt), SQL_SUCCESS);

    // Seven units and the NUL: the seventh is the first half of a pair.
    SQLWCHAR bound[8];
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(hstmt, 1, SQL_C_WCHAR, bound, sizeof bound, &length), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(hstmt, Sql("SELECT t FROM wide_text"), SQL_NTS)))
        << vtest::Diagnostic(SQL_HANDLE_STMT, hstmt);
    EXPECT_EQ(SQLFetch(hstmt), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(vtest::Diagnostic(SQL_HANDLE_STMT, hstmt).substr(0, 5), "01004");
    EXPECT_EQ(length, SQLLEN(2 * text.size()));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(bound), 8), text.substr(0, 7) + u'\0');

    SQLFreeStmt(hstmt, SQL_CLOSE);
    SQLFreeStmt(hstmt, SQL_UNBIND);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(hstmt, Sql("SELECT t FROM wide_text"), SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(hstmt)));
    std::u16string joined;
    SQLRETURN rc;
    SQLWCHAR piece[8];
    std::vector<SQLLEN> lengths;
    while ((rc = SQLGetData(hstmt, 1, SQL_C_WCHAR, piece, sizeof piece, &length)) != SQL_NO_DATA) {
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << vtest::Diagnostic(SQL_HANDLE_STMT, hstmt);
        size_t units = rc == SQL_SUCCESS_WITH_INFO ? 7 : size_t(length) / 2;
        joined += std::u16string(reinterpret_cast<char16_t*>(piece), units);
        lengths.push_back(length);
        ASSERT_LT(lengths.size(), 100u);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(lengths.front(), SQLLEN(2 * text.size()));
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    SQLDisconnect(wide);
    SQLFreeHandle(SQL_HANDLE_DBC, wide);
}

}  // namespace
