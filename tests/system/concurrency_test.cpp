// Several threads, each on its own connection through the driver manager,
// query and insert at once against a real vordad: every thread sees exactly
// its data.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/system_fixture.h"

using vtest::Diagnostic;

namespace {

// Builds one shared table and one private table per thread over the fixture's connection, then
// lets eight threads work at once, each on a connection of its own allocated from the one
// environment handle. Each thread reads the shared table up to three times, then inserts into its
// private table, and hands back a fault text instead of asserting. The main thread joins them all
// before it looks at the texts and the private tables.
SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

constexpr int kRows = 300;
constexpr int kThreads = 8;

class Concurrency : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        Exec("CREATE TABLE shared_rows (id INTEGER, label VARCHAR(40))");
        std::string insert = "INSERT INTO shared_rows VALUES ";
        // One statement carries all 300 rows, as "(1,'row 1'),(2,'row 2')" and so on, with a comma
        // before every tuple but the first.
        for (int i = 1; i <= kRows; ++i)
            insert += (i > 1 ? ",(" : "(") + std::to_string(i) + ",'row " + std::to_string(i) + "')";
        Exec(insert);
        for (int t = 0; t < kThreads; ++t)
            Exec("CREATE TABLE own_rows_" + std::to_string(t) + " (id INTEGER)");
    }

    // One thread's work; returns what went wrong, or "".
    std::string Work(int thread) {
        SQLHDBC conn = SQL_NULL_HDBC;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &conn)))
            return "no connection handle";
        std::string fault;
        if (!SQL_SUCCEEDED(Connect(conn)))
            fault = "connect: " + Diagnostic(SQL_HANDLE_DBC, conn);
        // The first fault ends the reading and skips the insert, while the disconnect and the
        // handle's release below still run.
        for (int round = 0; fault.empty() && round < 3; ++round)
            fault = ReadShared(conn);
        if (fault.empty())
            fault = InsertOwn(conn, thread);
        SQLDisconnect(conn);
        SQLFreeHandle(SQL_HANDLE_DBC, conn);
        return fault;
    }

    std::string ReadShared(SQLHDBC conn) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, conn, &stmt);
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT id, label FROM shared_rows ORDER BY id"), SQL_NTS)))
            return "select: " + Diagnostic(SQL_HANDLE_STMT, stmt);
        std::string fault;
        int expected = 1;
        while (fault.empty() && SQL_SUCCEEDED(SQLFetch(stmt))) {
            SQLINTEGER id = 0;
            char label[41] = "";
            SQLLEN ind = 0;
            SQLGetData(stmt, 1, SQL_C_SLONG, &id, 0, &ind);
            SQLGetData(stmt, 2, SQL_C_CHAR, label, sizeof label, &ind);
            if (id != expected || label != "row " + std::to_string(expected))
                fault = "row " + std::to_string(expected) + " came as " + std::to_string(id) + " '" + label + "'";
            ++expected;
        }
        // After all 300 rows expected stands at 301. A result that ends after row 299 leaves it at
        // 300 and is reported as "299 rows fetched".
        if (fault.empty() && expected != kRows + 1)
            fault = std::to_string(expected - 1) + " rows fetched";
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return fault;
    }

    std::string InsertOwn(SQLHDBC conn, int thread) {
        std::string table = "own_rows_" + std::to_string(thread);
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, conn, &stmt);
        SQLINTEGER id = 0;
        // The binding keeps the address of id, so each execution sends the value id has at that
        // moment.
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
        std::string fault;
        if (!SQL_SUCCEEDED(SQLPrepare(stmt, Sql("INSERT INTO " + table + " VALUES (?)"), SQL_NTS)))
            fault = "prepare: " + Diagnostic(SQL_HANDLE_STMT, stmt);
        // The loop counter is the bound variable itself: counting from 1 to 50 inserts those
        // values without binding again.
        for (id = 1; fault.empty() && id <= 50; ++id)
            if (!SQL_SUCCEEDED(SQLExecute(stmt)))
                fault = "insert: " + Diagnostic(SQL_HANDLE_STMT, stmt);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return fault;
    }
};

TEST_F(Concurrency, ThreadsOnTheirOwnConnectionsSeeExactlyTheirData) {
    // Sized before any thread starts, so each thread writes only its own element and the vector
    // needs no lock.
    std::vector<std::string> faults(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t, &faults] { faults[t] = Work(t); });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(faults[t], "") << "thread " << t;
        // Row count and sum in one number: 50 + 1275 = 1325. Without the row of 50 it would be 49
        // + 1225 = 1274.
        EXPECT_EQ(QueryLong("SELECT COUNT(*) + SUM(id) FROM own_rows_" + std::to_string(t)), 50 + 50 * 51 / 2)
            << "thread " << t;
    }
}

}  // namespace
