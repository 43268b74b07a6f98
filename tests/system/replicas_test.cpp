// Applications through the unixODBC driver manager on a vordad in front of
// a PostgreSQL primary and its standby (tests/pg/start_replicas.sh):
// SQL_ACCESS_MODE read-only reaches the standby, and after the primary
// stops and the standby is promoted a new connection writes again through
// the same vordad. Skipped unless run on such a pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace vtest {
namespace {

// Each test starts its own VordadProcess, SetUp registers a data source for it, Open adds
// connections through that source, and Value turns the result or error of one statement into a
// string the tests compare. The two connection strings given to the process list the same pair of
// ports and differ only in target_session_attrs, so a server is picked by its current role and not
// by its place in the list. pg_is_in_recovery() then shows which one answered: true on a standby,
// false on a primary. The failover test leaves the primary stopped, so it needs a switch of its
// own.
SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// An unset variable reads as "", just like an empty one, so callers need only empty(); a
// std::string must not be built from a null pointer.
std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

std::string PortOf(const std::string& conninfo) {
    size_t at = conninfo.find("port=");
    return at == std::string::npos ? "" : conninfo.substr(at + 5, conninfo.find(' ', at) - at - 5);
}

// libpq pairs hosts and ports by position, so the address is repeated once per port: 5433 and 5434
// give "port=5433,5434".
std::string BothHosts(const std::string& attrs) {
    return "host=127.0.0.1,127.0.0.1 port=" + PortOf(Env("VORDO_TEST_POSTGRES")) + "," +
           PortOf(Env("VORDO_TEST_POSTGRES_STANDBY")) +
           " user=vordad_tests dbname=vordad_tests target_session_attrs=" + attrs;
}

class Replicas : public ::testing::Test {
protected:
    void SetUp() override {
        if (Env("VORDO_TEST_POSTGRES_STANDBY").empty())
            GTEST_SKIP() << "needs a primary and a standby (tests/pg/start_replicas.sh)";
        server_ = std::make_unique<VordadProcess>(
            std::vector<std::string>{"--postgres", BothHosts("read-write"), "--postgres-standby", BothHosts("standby"),
                                     "--vordad-logins"},
            false);
        ASSERT_TRUE(server_->Started()) << server_->LogText();
        dsn_ = "replicas" + std::to_string(server_->Port());
        OdbcConfig::Get().AddDataSource(dsn_, {{"Server", "127.0.0.1"}, {"Service", server_->Service()}});
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_SUCCESS);
        // The driver manager refuses to allocate a connection handle until the environment has its
        // ODBC version.
        ASSERT_EQ(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        table_ = "odbc_replicated_" + std::to_string(getpid());
    }
    // This also runs after a skip or a failed assertion in SetUp, when env_ may still be null and
    // connections_ empty. Connections go before the environment that owns them.
    void TearDown() override {
        for (SQLHDBC dbc : connections_) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env_)
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    // A connection, read-only when asked before the connect.
    SQLHDBC Open(bool readOnly = false) {
        SQLHDBC dbc = SQL_NULL_HDBC;
        EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc), SQL_SUCCESS);
        // Recorded before the connect, so TearDown frees the handle even if connecting fails.
        connections_.push_back(dbc);
        if (readOnly) {
            EXPECT_EQ(SetReadOnly(dbc), SQL_SUCCESS);
        }
        SQLRETURN rc = SQLConnect(dbc, Sql(dsn_), SQL_NTS, Sql("demo"), SQL_NTS, Sql("secret"), SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(SQL_HANDLE_DBC, dbc);
        return dbc;
    }
    static SQLRETURN SetReadOnly(SQLHDBC dbc) {
        return SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    }
    // The first value of the query as text, or "STATE message" when it fails.
    static std::string Value(SQLHDBC dbc, const std::string& sql) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt) != SQL_SUCCESS)
            return Diagnostic(SQL_HANDLE_DBC, dbc);
        std::string out;
        SQLRETURN rc = SQLExecDirect(stmt, Sql(sql), SQL_NTS);
        SQLSMALLINT columns = 0;
        // A statement without a result set has 0 columns and skips the fetch, so a successful
        // CREATE or INSERT yields "".
        if (SQL_SUCCEEDED(rc) && SQLNumResultCols(stmt, &columns) == SQL_SUCCESS) {
            // Assigning rc here lets a failed fetch reach the diagnostic below; SQL_NO_DATA is
            // excluded there, so an empty result is also "".
            if (columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
                char text[256] = "";
                SQLLEN length = 0;
                SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length);
                out = text;
            }
        }
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            out = Diagnostic(SQL_HANDLE_STMT, stmt);
        // The diagnostic belongs to the handle and must be read before this.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }
    static std::string InRecovery(SQLHDBC dbc) { return Value(dbc, "SELECT CAST(pg_is_in_recovery() AS TEXT)"); }
    // Waits (a bounded while) until the query on dbc answers want.
    static bool Eventually(SQLHDBC dbc, const std::string& sql, const std::string& want) {
        // 200 rounds with 50 ms pauses wait about 10 seconds plus query time. An error text, as
        // when the table has not arrived yet, simply differs from want and is retried.
        for (int i = 0; i < 200; ++i) {
            if (Value(dbc, sql) == want)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the replay is polled
        }
        return false;
    }

    std::unique_ptr<VordadProcess> server_;
    std::string dsn_, table_;
    SQLHENV env_ = SQL_NULL_HENV;
    std::vector<SQLHDBC> connections_;
};

TEST_F(Replicas, ReadOnlyConnectionsReadTheStandbyAndTheOthersThePrimary) {
    SQLHDBC writer = Open();
    ASSERT_EQ(InRecovery(writer), "false");
    ASSERT_EQ(Value(writer, "CREATE TABLE " + table_ + " (v VARCHAR(20))"), "");
    ASSERT_EQ(Value(writer, "INSERT INTO " + table_ + " VALUES ('from the primary')"), "");

    // Read-only before the connect, and after it before the first statement.
    SQLHDBC atConnect = Open(true);
    SQLHDBC later = Open();
    ASSERT_EQ(SetReadOnly(later), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, later);
    for (SQLHDBC reader : {atConnect, later}) {
        EXPECT_EQ(InRecovery(reader), "true");
        EXPECT_TRUE(Eventually(reader, "SELECT v FROM " + table_, "from the primary"));
        // The wait above has seen the table on the standby, so a missing table is not what refuses
        // this INSERT. The first five characters are the SQLSTATE.
        EXPECT_EQ(Value(reader, "INSERT INTO " + table_ + " VALUES ('refused')").substr(0, 5), "25000");
    }
    Value(writer, "DROP TABLE " + table_);
}

TEST_F(Replicas, AfterTheFailoverANewConnectionWritesThroughTheSameVordad) {
    if (Env("VORDO_TEST_PG_FAILOVER").empty())
        GTEST_SKIP() << "stops the primary: only on a pair of its own (VORDO_TEST_PG_FAILOVER)";
    SQLHDBC before = Open();
    ASSERT_EQ(Value(before, "CREATE TABLE " + table_ + " (v VARCHAR(20))"), "");
    std::string control =
        std::string(VORDO_SOURCE_DIR) + "/tests/pg/replica_ctl.sh '" + Env("VORDO_TEST_PG_STATE") + "' ";
    // The primary stops before the promotion, so the two never accept writes side by side.
    ASSERT_EQ(system((control + "primary stop").c_str()), 0);
    ASSERT_EQ(system((control + "standby promote").c_str()), 0);

    // The open connection is broken, and says to reconnect.
    std::string lost = Value(before, "INSERT INTO " + table_ + " VALUES ('lost')");
    EXPECT_EQ(lost.substr(0, 5), "08S01") << lost;
    EXPECT_NE(lost.find("failed over; reconnect"), std::string::npos) << lost;
    // The handle stays broken even for a statement that touches no table.
    EXPECT_EQ(Value(before, "SELECT 1").substr(0, 5), "08S01");

    SQLHDBC after = Open();
    EXPECT_EQ(InRecovery(after), "false");
    EXPECT_EQ(Value(after, "INSERT INTO " + table_ + " VALUES ('written')"), "");
    // Value returns only the first row.
    EXPECT_EQ(Value(after, "SELECT v FROM " + table_), "written");
}

}  // namespace
}  // namespace vtest
