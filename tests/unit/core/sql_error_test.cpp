/*
 * Checks how ErrorCall hands back diagnostic records: newest first, one per call, from the
 * statement, connection or environment passed in, with the message cut to the caller's buffer. The
 * Handles fixture links and registers one object of each kind; tests put records on them and take
 * them off again, usually through Read. Reading consumes a record, so the number and order of
 * reads matter within a test. The last test runs in a child process, which keeps its ini setting
 * and its extra environment out of the other tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sqlext.h>
#include <string>

#include "connect/connection.h"
#include "connect/environment.h"
#include "connect/handles.h"
#include "core/sql_error.h"
#include "statements/statement.h"
#include "support/files.h"

using namespace vordo;

namespace {

// An environment with one connection and one statement, registered.
class Handles : public testing::Test {
protected:
    // Each child gets its back pointer before it is added to its parent, so an object is never in
    // a list with its parent still unset.
    void SetUp() override {
        env = new Environment;
        TheDriver().AddEnvironment(env);
        conn = new Connection;
        conn->environment = env;
        env->AddConnection(conn);
        stmt = new Statement;
        stmt->connection = conn;
        AddStatement(*conn, stmt);
    }
    // Only the environment is handed back; the fixture deletes none of the three objects itself,
    // and its pointers must not be used after this.
    void TearDown() override { TheDriver().RemoveEnvironment(env); }

    struct Record {
        SQLRETURN rc;
        std::string state;
        SQLINTEGER native;
        std::string message;
        SQLSMALLINT length;
    };
    // Every output starts with a value that no test expects, such as 12345 or -7, so one that
    // ErrorCall leaves unwritten shows up as a mismatch. max must not exceed 512, the size of the
    // local buffer.
    Record Read(SQLHENV e, SQLHDBC c, SQLHSTMT s, SQLSMALLINT max = 512) {
        SQLCHAR state[6] = "zzzzz";
        SQLINTEGER native = 12345;
        SQLCHAR message[512];
        // The fill holds no NUL, so the strnlen below needs max as its bound in case nothing
        // terminated the text.
        memset(message, '#', sizeof message);
        SQLSMALLINT length = -7;
        SQLRETURN rc = ErrorCall(e, c, s, state, &native, message, max, &length);
        return {rc, reinterpret_cast<char*>(state), native,
                std::string(reinterpret_cast<char*>(message), strnlen(reinterpret_cast<char*>(message), max)), length};
    }

    Environment* env = nullptr;
    Connection* conn = nullptr;
    Statement* stmt = nullptr;
};

TEST_F(Handles, RecordsComeNewestFirstThenNoData) {
    VORDO_PUSH(*conn, SQL_ERROR, diag::kCommunication);
    VORDO_PUSH(*conn, SQL_ERROR, diag::kMemory);
    Record first = Read(nullptr, conn, nullptr);
    EXPECT_EQ(first.rc, SQL_SUCCESS);
    EXPECT_EQ(first.state, "S1001");
    EXPECT_EQ(first.native, 3008);
    EXPECT_EQ(first.message, "[QTX][Vorda ODBC Client]memory allocation failure");
    EXPECT_EQ(first.length, static_cast<SQLSMALLINT>(first.message.size()));
    Record second = Read(nullptr, conn, nullptr);
    EXPECT_EQ(second.state, "08S01");
    EXPECT_EQ(second.message, "[QTX][Vorda ODBC Client]communication failure");
    // With the list drained, the outputs are still written: state, native code, length and message
    // all change from the values Read put there.
    Record none = Read(nullptr, conn, nullptr);
    EXPECT_EQ(none.rc, SQL_NO_DATA_FOUND);
    EXPECT_EQ(none.state, "00000");
    EXPECT_EQ(none.native, 0);
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.message, "");
}

// The innermost handle given decides: with all three set, only the statement's list is looked at.
// The first two reads leave the connection's record in place, which is why the third still finds
// it. Passing no handle at all gives no data, not an invalid handle.
TEST_F(Handles, OnlyTheChosenHandleIsRead) {
    VORDO_PUSH(*conn, SQL_ERROR, diag::kCommunication);
    EXPECT_EQ(Read(env, nullptr, nullptr).rc, SQL_NO_DATA_FOUND) << "the environment has no records";
    EXPECT_EQ(Read(env, conn, stmt).rc, SQL_NO_DATA_FOUND) << "a statement never falls back to its connection";
    EXPECT_EQ(Read(env, conn, nullptr).rc, SQL_SUCCESS);
    EXPECT_EQ(Read(nullptr, nullptr, nullptr).rc, SQL_NO_DATA_FOUND);
}

TEST_F(Handles, ServerRecordsCarryTheServerPrefix) {
    auto* record = new ErrorData;
    String state, text, file;
    state.SetString("37000");
    text.SetString("syntax error");
    file.SetString("session.cpp");
    // SOURCE_SERVER is what selects the server prefix; the negative native code must come through
    // unchanged.
    ASSERT_TRUE(record->Setup(SOURCE_SERVER, -1000, state, text, file, 7));
    stmt->errors.Append(record);
    Record r = Read(nullptr, nullptr, stmt);
    EXPECT_EQ(r.native, -1000);
    EXPECT_EQ(r.message, "[QTX][Vorda ODBC Server]syntax error");
}

// The full message has 45 characters. A size of 46 holds it with its NUL and gives success; 45
// keeps 44 characters plus the NUL and gives success with info. A size of 0 writes nothing, yet
// counts as plain success and not as truncation.
TEST_F(Handles, MessageTruncationRule) {
    const std::string full = "[QTX][Vorda ODBC Client]communication failure";
    const auto n = static_cast<SQLSMALLINT>(full.size());
    struct Case {
        SQLSMALLINT max;
        SQLRETURN rc;
        std::string copied;
    } cases[] = {
        {static_cast<SQLSMALLINT>(n + 1), SQL_SUCCESS, full},
        {n, SQL_SUCCESS_WITH_INFO, full.substr(0, n - 1)},
        {1, SQL_SUCCESS_WITH_INFO, ""},
        {0, SQL_SUCCESS, std::string(512, '#')},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, since the call consumes it even when the text was cut or
        // not copied.
        VORDO_PUSH(*conn, SQL_ERROR, diag::kCommunication);
        SQLCHAR message[512];
        memset(message, '#', sizeof message);
        SQLSMALLINT length = 0;
        SQLRETURN rc = ErrorCall(nullptr, conn, nullptr, nullptr, nullptr, message, c.max, &length);
        EXPECT_EQ(rc, c.rc) << c.max;
        EXPECT_EQ(length, n) << "the full length is stored whatever the buffer";
        // For size 0 the whole buffer is compared, because no NUL was written and the fill must be
        // intact.
        std::string got(reinterpret_cast<char*>(message),
                        c.max == 0 ? 512 : strnlen(reinterpret_cast<char*>(message), 512));
        EXPECT_EQ(got, c.copied) << c.max;
        EXPECT_EQ(Read(nullptr, conn, nullptr).rc, SQL_NO_DATA_FOUND) << "the record is consumed";
    }
}

// The address of a local int was never registered, so it must be refused in each of the three
// positions. The null outputs show that the refusal needs none of them.
TEST_F(Handles, UnknownHandlesAreRefused) {
    int stranger = 0;
    EXPECT_EQ(ErrorCall(nullptr, nullptr, &stranger, nullptr, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(ErrorCall(nullptr, &stranger, nullptr, nullptr, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(ErrorCall(&stranger, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
}

TEST_F(Handles, AllocationFailureOfAConnectionLeavesOneRecordOnTheEnvironment) {
    ArmAllocationFailure(1);
    // Starts out non-null, so the null found afterwards proves that AllocConnect cleared the
    // output on failure.
    SQLHDBC hdbc = reinterpret_cast<SQLHDBC>(1);
    EXPECT_EQ(AllocConnect(*env, &hdbc), SQL_ERROR);
    ArmAllocationFailure(0);
    EXPECT_EQ(hdbc, nullptr);
    Record r = Read(env, nullptr, nullptr);
    EXPECT_EQ(r.state, "S1000");
    EXPECT_EQ(r.native, 3008);
    EXPECT_EQ(r.message, "[QTX][Vorda ODBC Client]HDBC: Allocation failed");
    EXPECT_EQ(Read(env, nullptr, nullptr).rc, SQL_NO_DATA_FOUND);
}

TEST(SqlErrorDebug, SourceLocationSuffixWhenDebugIsSet) {
    // In this style the child runs the test binary afresh, so driver state left by earlier tests
    // does not reach it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's folder goes before it exits: exit runs no destructor.
    auto run = []() -> int {
        vtest::TempDir dir;
        vtest::WriteFile(dir.File("vordodbc.ini"), "[Debug]\nDebug=-3\n");
        // Set before the first driver call here, so that the ini file is already in place when the
        // driver looks for it.
        setenv("VORDODBC_INI", dir.File("vordodbc.ini").c_str(), 1);
        auto* e = new Environment;
        TheDriver().AddEnvironment(e);
        e->PushError(SQL_ERROR, 3047, "08S01", "communication failure", "transport.cpp", 42);
        char message[128];
        ErrorCall(e, nullptr, nullptr, nullptr, nullptr, reinterpret_cast<SQLCHAR*>(message), sizeof message, nullptr);
        return strcmp(message, "[QTX][Vorda ODBC Client]communication failure (transport.cpp,42)") == 0 ? 0 : 1;
    };
    // The comparison happens in the child; only the exit code brings its result back, 0 for a
    // match.
    EXPECT_EXIT(exit(run()), testing::ExitedWithCode(0), "");
}

}  // namespace
