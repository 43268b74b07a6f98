// Two vordad in one Server list, through the unixODBC driver manager: a
// stopped first server sends new connections to the second, a shuffled
// order spreads them over both, and pyodbc connects through a list.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

using vtest::Diagnostic;
using vtest::VordadProcess;

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

class TwoServers : public ::testing::Test {
protected:
    void SetUp() override {
        vtest::OdbcConfig::Get();  // before the first call of the driver manager
        for (int i = 0; i < 2; ++i) {
            servers[i] = VordadProcess::OnDatabase(dir.File("list" + std::to_string(i) + ".db"));
            ASSERT_TRUE(servers[i]->Started()) << servers[i]->LogText();
            entries[i] = "127.0.0.1:" + servers[i]->Service();
        }
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
    }
    void TearDown() override {
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // A data source for both servers, the first first.
    std::string DataSource(const std::string& order) {
        std::string name = "list" + servers[0]->Service() + order;
        std::map<std::string, std::string> keys = {{"Server", entries[0] + ", " + entries[1]}, {"Service", "1"}};
        if (!order.empty())
            keys["ServerOrder"] = order;
        vtest::OdbcConfig::Get().AddDataSource(name, keys);
        return name;
    }
    // A new connection to the data source (freed by the caller), and the
    // host it reached.
    SQLHDBC Connect(const std::string& dsn, std::string& reached, SQLRETURN* rc = nullptr) {
        SQLHDBC dbc = SQL_NULL_HDBC;
        EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
        SQLRETURN r = SQLConnect(dbc, Sql(dsn), SQL_NTS, Sql("demo"), SQL_NTS, Sql("secret"), SQL_NTS);
        if (rc)
            *rc = r;
        EXPECT_TRUE(SQL_SUCCEEDED(r)) << Diagnostic(SQL_HANDLE_DBC, dbc);
        connectRecords = Records(dbc);
        SQLCHAR name[600] = "";
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(r)) {
            EXPECT_EQ(SQLGetInfo(dbc, SQL_SERVER_NAME, name, sizeof name, &length), SQL_SUCCESS);
        }
        reached = reinterpret_cast<char*>(name);
        return dbc;
    }
    static void Close(SQLHDBC dbc) {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    static bool Selects(SQLHDBC dbc) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt) != SQL_SUCCESS)
            return false;
        bool ok = SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return ok;
    }
    // Every record of the connection as "STATE message".
    static std::vector<std::string> Records(SQLHDBC dbc) {
        std::vector<std::string> out;
        for (SQLSMALLINT i = 1; i < 20; ++i) {
            SQLCHAR state[6] = "", message[512] = "";
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, dbc, i, state, &native, message, sizeof message, &length)))
                break;
            out.push_back(std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message));
        }
        return out;
    }

    std::vector<std::string> connectRecords;  // of the last Connect
    vtest::TempDir dir;
    std::unique_ptr<VordadProcess> servers[2];
    std::string entries[2];
    SQLHENV env = SQL_NULL_HENV;
};

// With the first server stopped, an open connection to it is broken and
// stays so; a new one reaches the second, warned of the first.
TEST_F(TwoServers, StoppingTheFirstSendsNewConnectionsToTheSecond) {
    std::string dsn = DataSource("");
    std::string reached;
    SQLHDBC open = Connect(dsn, reached);
    EXPECT_EQ(reached, entries[0]);
    EXPECT_TRUE(Selects(open));

    servers[0]->Stop();
    EXPECT_FALSE(Selects(open));
    EXPECT_FALSE(Selects(open)) << "a broken connection is not moved to another server";

    SQLRETURN rc = SQL_ERROR;
    auto start = std::chrono::steady_clock::now();
    SQLHDBC moved = Connect(dsn, reached, &rc);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("connect past a stopped server took %.3f s\n", took);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(reached, entries[1]);
    EXPECT_TRUE(Selects(moved));
    bool warned = false;
    for (const std::string& r : connectRecords)
        warned |=
            r.find("01000 ") == 0 && r.find("connection failure (server " + entries[0] + ")") != std::string::npos;
    EXPECT_TRUE(warned) << testing::PrintToString(connectRecords);
    Close(moved);
    Close(open);
}

// A shuffled order spreads 100 connections over both servers; each
// server's log counts the sessions it served.
TEST_F(TwoServers, RandomOrderSpreadsConnectionsOverBoth) {
    std::string dsn = DataSource("Random");
    std::map<std::string, int> reachedCount;
    for (int i = 0; i < 100; ++i) {
        std::string reached;
        SQLHDBC dbc = Connect(dsn, reached);
        ++reachedCount[reached];
        Close(dbc);
    }
    EXPECT_EQ(reachedCount.size(), 2u);
    EXPECT_GT(reachedCount[entries[0]], 0);
    EXPECT_GT(reachedCount[entries[1]], 0);
    EXPECT_EQ(reachedCount[entries[0]] + reachedCount[entries[1]], 100);
    std::printf("100 connections: %d to the first, %d to the second\n", reachedCount[entries[0]],
                reachedCount[entries[1]]);
}

TEST_F(TwoServers, PyodbcConnectsThroughAList) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    std::string dsn = DataSource("");
    servers[0]->Stop();
    auto [code, output] =
        vtest::RunCommand(vtest::SanitizerPrefix() + python +
                          " '" VORDO_SOURCE_DIR "/tests/system/clients/pyodbc_server_list.py' 'DSN=" + dsn +
                          ";UID=demo;PWD=secret' '" + entries[1] + "' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc server list: all checks passed"), std::string::npos) << output;
}

}  // namespace
