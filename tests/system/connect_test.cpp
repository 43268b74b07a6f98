// Connecting through the unixODBC driver manager to a real vordad.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <cstdio>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/commands.h"
#include "support/system_fixture.h"

namespace {

using vtest::Diagnostic;
using SystemConnect = vtest::SystemFixture;

// Both rounds use the same dbc handle, so the second one fails if a disconnect leaves the handle
// unable to connect again.
TEST_F(SystemConnect, ConnectAllocateFreeDisconnectReconnect) {
    for (int round = 0; round < 2; ++round) {
        // An ODBC 3 application gets a warning from the manager about the
        // driver's ODBC 2 level; the connect itself succeeds.
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        SQLHSTMT stmts[3];
        for (auto& s : stmts)
            ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
        // No cursor is open here; SQL_CLOSE must then do nothing and still succeed, where
        // SQLCloseCursor would report 24000.
        EXPECT_EQ(SQLFreeStmt(stmts[0], SQL_CLOSE), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, stmts[0]);
        for (auto& s : stmts)
            EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, s), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, s);
        SQLCHAR version[64] = "";
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQLGetInfo(dbc, SQL_DBMS_NAME, version, sizeof version, &length), SQL_SUCCESS);
        // The driver's own name, unless vordad reports its engine's.
        const char* extensions = getenv("VORDO_TEST_EXTENSIONS");
        // An unset variable counts as extensions on; only "no", in any letter case, turns them
        // off.
        bool off = extensions && strcasecmp(extensions, "no") == 0;
        bool postgres = getenv("VORDO_TEST_POSTGRES") != nullptr;
        // Off is tested first: with the extensions off the name is Vorda even when the PostgreSQL
        // variable is set.
        EXPECT_STREQ(reinterpret_cast<char*>(version), off ? "Vorda" : postgres ? "PostgreSQL" : "SQLite");
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    }
}

TEST_F(SystemConnect, AServerThatIsGoneIsAConnectionFailure) {
    server->Stop();
    EXPECT_EQ(Connect(), SQL_ERROR);
    std::string record = Diagnostic(SQL_HANDLE_DBC, dbc);
    // Six characters take in the five of the SQLSTATE and the space that separates it from the
    // message.
    EXPECT_EQ(record.substr(0, 6), "08001 ") << record;
    EXPECT_NE(record.find("[QTX][Vorda ODBC Client]connection failure"), std::string::npos) << record;
}

TEST_F(SystemConnect, IsqlConnectsAndQuits) {
    // The piped quit ends isql's prompt loop. The prefix stands after the pipe so that it applies
    // to isql and not to echo.
    auto [status, output] =
        vtest::RunCommand("echo quit | " + vtest::SanitizerPrefix() + "isql -v " + dsn + " demo secret 2>&1");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Connected!"), std::string::npos) << output;
}

}  // namespace
