/*
 * Gives each test its own server process and database file, and a data source named after the
 * server's port. SetUp goes from server to data source to environment to connection handle, and
 * TearDown frees the handles in reverse. The connection is only allocated there: a test calls
 * Connect before Exec or QueryLong, which use dbc unless given another handle.
 */
#include "support/system_fixture.h"

#include "support/odbc_config.h"

namespace vtest {

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    // A SQLSTATE has five characters, plus the terminator.
    SQLCHAR state[6] = "", message[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length) != SQL_SUCCESS)
        return "";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

void SystemFixture::SetUp() {
    server = VordadProcess::OnDatabase(dir.File("test.db"));
    // ASSERT leaves SetUp at once, and TearDown still runs, hence its checks for null handles.
    ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
    dsn = "vordad" + std::to_string(server->Port());
    OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    // The driver manager requires the version to be set before a connection is allocated from the
    // environment.
    ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
}

void SystemFixture::TearDown() {
    // Connections must be gone before their environment can be freed. SQLDisconnect's result is
    // ignored, since a test may never have connected or may have disconnected itself.
    for (SQLHDBC* handle : {&second, &dbc}) {
        if (*handle) {
            SQLDisconnect(*handle);
            SQLFreeHandle(SQL_HANDLE_DBC, *handle);
            *handle = SQL_NULL_HDBC;
        }
    }
    if (env)
        SQLFreeHandle(SQL_HANDLE_ENV, env);
}

SQLRETURN SystemFixture::Connect(SQLHDBC handle) {
    // An ODBC 3 application gets a warning from the manager about the
    // driver's ODBC 2 level; the connect itself succeeds.
    return SQLConnect(handle ? handle : dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                      reinterpret_cast<SQLCHAR*>(const_cast<char*>("demo")), SQL_NTS,
                      reinterpret_cast<SQLCHAR*>(const_cast<char*>("secret")), SQL_NTS);
}

SQLHDBC SystemFixture::SecondConnection() {
    // The handle is kept in the member, so TearDown frees it even when the connect fails.
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &second), SQL_SUCCESS);
    EXPECT_TRUE(SQL_SUCCEEDED(Connect(second))) << Diagnostic(SQL_HANDLE_DBC, second);
    return second;
}

void SystemFixture::Exec(const std::string& sql, SQLHDBC handle) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, handle ? handle : dbc, &stmt), SQL_SUCCESS);
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // EXPECT rather than ASSERT, so that the statement is freed after a failure too.
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << sql << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

long SystemFixture::QueryLong(const std::string& sql, SQLHDBC handle) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, handle ? handle : dbc, &stmt), SQL_SUCCESS);
    // Stays -1 when no value is fetched, so a failed query returns -1 besides recording the
    // failure. ASSERT cannot be used here, as it needs a void function.
    SQLINTEGER value = -1;
    SQLLEN indicator = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
        << sql << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt))) << sql << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_LONG, &value, 0, &indicator)));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return value;
}

}  // namespace vtest
