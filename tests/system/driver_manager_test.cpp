// The unixODBC driver manager loads the built driver from a private
// odbcinst.ini and allocates and frees its handles.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/files.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

using vtest::Diagnostic;

TEST(DriverManager, LoadsTheDriverAndAllocatesAndFreesItsHandles) {
    vtest::OdbcConfig& config = vtest::OdbcConfig::Get();
    int port = vtest::FreeLoopbackPort();  // nothing listens there
    config.AddDataSource("nowhere", {{"Server", "127.0.0.1"}, {"Service", std::to_string(port)}});

    SQLHENV env = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0), SQL_SUCCESS);
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    // The manager loads a driver when a connection is made: it allocates the
    // driver's environment and connection, and frees them when the connect fails.
    SQLRETURN rc =
        SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("nowhere")), SQL_NTS, nullptr, 0, nullptr, 0);
    EXPECT_EQ(rc, SQL_ERROR);
    EXPECT_NE(Diagnostic(SQL_HANDLE_DBC, dbc), "") << "the failure comes with a record";
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);

    std::string trace = vtest::ReadFile(config.TracePath());
    for (const char* line : {") A2: SQLAllocEnv:\n", ") A2: SQLAllocConnect: henv=0x", ") A2: SQLFreeConnect: hdbc=0x",
                             ") A2: SQLFreeEnv: henv=0x", "   Flags = [A2P2]\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
}

}  // namespace
