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

}  // namespace vtest
