// A vordad on loopback with a data source for it, and an ODBC 3 environment
// and connection of the driver manager, for system tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/files.h"
#include "support/vordad_process.h"

namespace vtest {

// The first diagnostic record of a handle as "STATE message", or "".
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle);

class SystemFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects dbc (or another connection handle) to the data source.
    SQLRETURN Connect(SQLHDBC handle = SQL_NULL_HDBC);
    // A new connection handle of env, connected; freed at tear-down.
    SQLHDBC SecondConnection();
    // Runs statements that must succeed on a fresh statement of handle.
    void Exec(const std::string& sql, SQLHDBC handle = SQL_NULL_HDBC);
    // The single integer of a one-row, one-column query.
    long QueryLong(const std::string& sql, SQLHDBC handle = SQL_NULL_HDBC);

    TempDir dir;
    std::unique_ptr<VordadProcess> server;
    std::string dsn;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHDBC second = SQL_NULL_HDBC;
};

// The same, connected, with one statement handle of dbc.
class StatementFixture : public SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }
    // The first record's SQLSTATE of stmt.
    std::string State() { return Diagnostic(SQL_HANDLE_STMT, stmt).substr(0, 5); }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// A statement text for the ODBC calls, which take it unqualified.
inline SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

}  // namespace vtest
