// Connecting through the unixODBC driver manager to a real vordad.
#include <gtest/gtest.h>

#include <cstdio>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = "", message[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length) != SQL_SUCCESS)
        return "";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

class SystemConnect : public testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<vtest::VordadProcess>(dir.File("test.db"));
        ASSERT_TRUE(server->running()) << "vordad did not start";
        dsn = "vordad" + std::to_string(server->port());
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->service()}});
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    }
    void TearDown() override {
        if (dbc)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    SQLRETURN Connect() {
        return SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                          reinterpret_cast<SQLCHAR*>(const_cast<char*>("demo")), SQL_NTS,
                          reinterpret_cast<SQLCHAR*>(const_cast<char*>("secret")), SQL_NTS);
    }

    vtest::TempDir dir;
    std::unique_ptr<vtest::VordadProcess> server;
    std::string dsn;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
};

TEST_F(SystemConnect, ConnectAllocateFreeDisconnectReconnect) {
    for (int round = 0; round < 2; ++round) {
        // An ODBC 3 application gets a warning from the manager about the
        // driver's ODBC 2 level; the connect itself succeeds.
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        SQLHSTMT stmts[3];
        for (auto& s : stmts)
            ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(SQLFreeStmt(stmts[0], SQL_CLOSE), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, stmts[0]);
        for (auto& s : stmts)
            EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, s), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, s);
        SQLCHAR version[64] = "";
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQLGetInfo(dbc, SQL_DBMS_NAME, version, sizeof version, &length), SQL_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<char*>(version), "Vorda");
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    }
}

TEST_F(SystemConnect, AServerThatIsGoneIsAConnectionFailure) {
    server->Stop();
    EXPECT_EQ(Connect(), SQL_ERROR);
    std::string record = Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(record.substr(0, 6), "08001 ") << record;
    EXPECT_NE(record.find("[QTX][Vorda ODBC Client]connection failure"), std::string::npos) << record;
}

TEST_F(SystemConnect, IsqlConnectsAndQuits) {
    auto [status, output] =
        vtest::RunCommand("echo quit | " + vtest::SanitizerPrefix() + "isql -v " + dsn + " demo secret 2>&1");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Connected!"), std::string::npos) << output;
}

}  // namespace
