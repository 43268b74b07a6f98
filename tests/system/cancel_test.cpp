// SQLCancel from a second thread and SQL_QUERY_TIMEOUT, through the driver
// manager against a real vordad, on both engines: a long query (a recursive
// CTE counting far) ends with S1008 or S1T00 long before it would have
// ended, and the connection serves the next query. With Extensions=No the
// options answer as without the extensions and nothing is interrupted.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

using Clock = std::chrono::steady_clock;

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcmp(e, "No") == 0;
}

// Some seconds of work on either engine (SQLite about 6 s, PostgreSQL
// about 10 s on a quiet machine), a fraction of a second of it before the
// interrupt.
std::string Counting(long upTo) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(upTo) +
           ") SELECT COUNT(*) FROM c";
}
constexpr long kFar = 50000000;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class SystemCancel : public testing::Test {
protected:
    void SetUp() override {
        server = vtest::VordadProcess::OnDatabase(dir.File("cancel.db"));
        ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
        dsn = "cancel" + std::to_string(server->Port());
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
        // ODBC 2 states, as the driver reports them.
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0),
                  SQL_SUCCESS);
        dbc = Connected();
        ASSERT_TRUE(dbc != SQL_NULL_HDBC);
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        for (SQLHDBC handle : {dbc, other}) {
            if (handle) {
                SQLDisconnect(handle);
                SQLFreeConnect(handle);
            }
        }
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    SQLHDBC Connected() {
        SQLHDBC handle = SQL_NULL_HDBC;
        if (SQLAllocConnect(env, &handle) != SQL_SUCCESS)
            return SQL_NULL_HDBC;
        SQLRETURN rc = SQLConnect(handle, Sql(dsn), SQL_NTS, Sql("demo"), SQL_NTS, Sql("secret"), SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << State(handle, SQL_NULL_HSTMT);
        return handle;
    }

    std::string State(SQLHDBC on, SQLHSTMT of) {
        SQLCHAR state[6] = "", message[512] = "";
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQLError(SQL_NULL_HENV, on, of, state, &native, message, sizeof message, &length) != SQL_SUCCESS)
            return "";
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
    }

    // The count the statement's query gives, or -1 with its record in failure.
    long Count(SQLHSTMT on, const std::string& sql, std::string& failure) {
        SQLRETURN rc = SQLExecDirect(on, Sql(sql), SQL_NTS);
        SQLINTEGER value = -1;
        SQLLEN indicator = 0;
        if (SQL_SUCCEEDED(rc))
            rc = SQLFetch(on);
        if (SQL_SUCCEEDED(rc))
            rc = SQLGetData(on, 1, SQL_C_SLONG, &value, 0, &indicator);
        failure = SQL_SUCCEEDED(rc) ? "" : State(SQL_NULL_HDBC, on);
        SQLFreeStmt(on, SQL_CLOSE);
        return SQL_SUCCEEDED(rc) ? value : -1;
    }

    // The cancel requests that vordad's log says interrupted a query.
    size_t CancelsThatInterrupted() const {
        std::istringstream log(server->LogText());
        size_t n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.find("cancel request for statement") != std::string::npos && line.size() >= 13 &&
                 line.compare(line.size() - 13, 13, ": interrupted") == 0;
        return n;
    }

    // The next query on the statement's connection works.
    void ServesTheNextQuery(SQLHSTMT on) {
        std::string failure;
        EXPECT_EQ(Count(on, Counting(1000), failure), 1000) << failure;
    }

    vtest::TempDir dir;
    std::unique_ptr<vtest::VordadProcess> server;
    std::string dsn;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHDBC other = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// The canceled query stops within a fraction of a second; another
// connection's query, running at the same time, is not touched.
TEST_F(SystemCancel, CancelFromASecondThreadEndsTheRunningQueryAndTheConnectionGoesOn) {
    if (ExtensionsOff())
        GTEST_SKIP() << "without the extensions SQLCancel waits for the call, as the peer tier shows";
    other = Connected();
    SQLHSTMT otherStmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(other, &otherStmt), SQL_SUCCESS);
    long otherCount = 0;
    std::string otherFailure;
    std::thread bystander([&] { otherCount = Count(otherStmt, Counting(3000000), otherFailure); });

    std::string failure;
    long count = 0;
    Clock::time_point started = Clock::now(), ended;
    std::thread running([&] {
        count = Count(stmt, Counting(kFar), failure);
        ended = Clock::now();
    });
    // A cancel that reaches vordad before the query does stops nothing, and
    // one before the call is a close: again until vordad's log says one
    // interrupted the query.
    Clock::time_point canceled, returned;
    SQLRETURN rc = SQL_SUCCESS;
    for (auto until = Clock::now() + std::chrono::seconds(20); rc == SQL_SUCCESS && Clock::now() < until;) {
        canceled = Clock::now();
        rc = SQLCancel(stmt);
        returned = Clock::now();
        if (CancelsThatInterrupted() > 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polled: the query's start shows nowhere else
    }
    EXPECT_EQ(rc, SQL_SUCCESS) << State(SQL_NULL_HDBC, stmt);
    EXPECT_EQ(CancelsThatInterrupted(), 1u) << server->LogText();
    running.join();
    bystander.join();

    EXPECT_EQ(count, -1) << "the query ran to its end";
    EXPECT_EQ(failure.substr(0, 5), "S1008") << failure;
    // Generous: the whole query takes several seconds.
    EXPECT_LT(Seconds(ended - canceled), 3.0);
    EXPECT_LT(Seconds(returned - canceled), 3.0) << "SQLCancel waited for the running call";
    printf("cancel: SQLCancel returned after %.3f s, the query ended %.3f s after the cancel (%.3f s in all)\n",
           Seconds(returned - canceled), Seconds(ended - canceled), Seconds(ended - started));
    ServesTheNextQuery(stmt);
    EXPECT_EQ(otherCount, 3000000) << otherFailure;
    SQLFreeStmt(otherStmt, SQL_DROP);
}

// With no call running SQLCancel is the close it always was.
TEST_F(SystemCancel, CancelWithNoCallRunningClosesTheCursor) {
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR) << "the cursor is still open";
    ServesTheNextQuery(stmt);
}

// A timeout of 1 s, set on the statement or as the connection's default
// for statements allocated later, ends the same query with S1T00.
TEST_F(SystemCancel, AQueryTimeoutOfOneSecondEndsTheQuery) {
    struct Case {
        const char* name;
        bool onConnection;
    } cases[] = {{"statement option", false}, {"connection default", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SQLHSTMT timed = stmt;
        SQLRETURN set;
        if (c.onConnection) {
            set = SQLSetConnectOption(dbc, SQL_QUERY_TIMEOUT, 1);
            ASSERT_EQ(SQLAllocStmt(dbc, &timed), SQL_SUCCESS);
        } else {
            set = SQLSetStmtOption(stmt, SQL_QUERY_TIMEOUT, 1);
        }
        SQLULEN seconds = 99;
        ASSERT_EQ(SQLGetStmtOption(timed, SQL_QUERY_TIMEOUT, &seconds), SQL_SUCCESS);
        if (ExtensionsOff()) {
            // Recorded as no limit, with the warning, as without vordad.
            EXPECT_EQ(set, SQL_SUCCESS_WITH_INFO);
            EXPECT_EQ(seconds, 0u);
            if (timed != stmt)
                SQLFreeStmt(timed, SQL_DROP);
            continue;
        }
        EXPECT_EQ(set, SQL_SUCCESS);
        EXPECT_EQ(seconds, 1u);
        std::string failure;
        Clock::time_point started = Clock::now();
        EXPECT_EQ(Count(timed, Counting(kFar), failure), -1) << "the query ran to its end";
        double took = Seconds(Clock::now() - started);
        EXPECT_EQ(failure.substr(0, 5), "S1T00") << failure;
        EXPECT_GE(took, 0.9);
        EXPECT_LT(took, 4.0);
        printf("timeout (%s): the query ended after %.3f s\n", c.name, took);
        // A query within the limit still runs; without one, the far count too.
        ServesTheNextQuery(timed);
        if (timed != stmt)
            SQLFreeStmt(timed, SQL_DROP);
    }
    SQLSetConnectOption(dbc, SQL_QUERY_TIMEOUT, 0);
}

}  // namespace
