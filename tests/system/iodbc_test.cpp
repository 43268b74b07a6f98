// iodbctest, the iODBC driver manager's own interactive client (package
// iodbc), against a real vordad: an ODBC 3 application that connects with
// SQLDriverConnect, runs each line it reads and prints rows fetched with
// SQLFetchScroll and SQLGetData.
#include <gtest/gtest.h>

#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

class Iodbc : public vtest::SystemFixture {
protected:
    void SetUp() override {
        if (!vtest::Succeeds("command -v iodbctest"))
            GTEST_SKIP() << "no iodbctest (package iodbc: scripts/bootstrap)";
        SystemFixture::SetUp();
    }

    // iodbctest reading the statements, one a line; its output and errors.
    std::string RunIodbctest(const std::string& statements) {
        std::string input = vtest::OdbcConfig::Get().dir() + "/iodbctest.sql";
        vtest::WriteFile(input, statements + "quit\n");
        auto [code, output] =
            vtest::RunCommand(vtest::OdbcConfig::Get().IodbcEnvironment() + vtest::SanitizerPrefix() +
                              "timeout 60 iodbctest 'DSN=" + dsn + ";UID=demo;PWD=secret' < '" + input + "' 2>&1");
        EXPECT_EQ(code, 0) << output;
        return output;
    }

    const std::string kTable =
        "CREATE TABLE iodbc_items (id INTEGER, name VARCHAR(10))\n"
        "INSERT INTO iodbc_items VALUES (1, 'apple')\n"
        "INSERT INTO iodbc_items VALUES (2, NULL)\n";
};

TEST_F(Iodbc, IodbctestConnectsRunsStatementsAndShowsErrors) {
    std::string output = RunIodbctest(kTable + "SELECT * FROM no_such_table\n");
    EXPECT_NE(output.find("Driver Manager: 03.52"), std::string::npos) << output;
    EXPECT_NE(output.find("\nDriver: "), std::string::npos) << output;
    EXPECT_NE(output.find("Statement executed. 0 rows affected."), std::string::npos) << output;
    EXPECT_NE(output.find("Statement executed. 1 rows affected.\n\nSQL>Statement executed. 1 rows affected."),
              std::string::npos)
        << output;
    // iODBC passes the driver's ODBC 2 state through.
    EXPECT_NE(output.find("[QTX][Vorda ODBC Server]"), std::string::npos) << output;
    EXPECT_NE(output.find("SQLSTATE=S0002"), std::string::npos) << output;
    EXPECT_NE(output.find("Have a nice day."), std::string::npos) << output;
}

// iODBC takes a driver with SQLConnectW for one whose wide characters are
// its own four-byte wchar_t and calls only the wide entry points, for a
// narrow application too. The Unicode driver reads two-byte units, so it
// sees the connection string cut after its first character: the connect
// fails, and nothing else goes wrong. The narrow driver is the one for iODBC.
TEST_F(Iodbc, TheUnicodeDriverFailsCleanlyUnderIodbc) {
    std::string wide = dsn + "w";
    vtest::OdbcConfig::Get().AddDataSource(wide, {{"Driver", vtest::OdbcConfig::Get().WideDriverName()},
                                                  {"Server", "127.0.0.1"},
                                                  {"Service", server->Service()}});
    std::string input = vtest::OdbcConfig::Get().dir() + "/iodbctest_wide.sql";
    vtest::WriteFile(input, "SELECT 1\nquit\n");
    auto [code, output] =
        vtest::RunCommand(vtest::OdbcConfig::Get().IodbcEnvironment() + vtest::SanitizerPrefix() +
                          "timeout 60 iodbctest 'DSN=" + wide + ";UID=demo;PWD=secret' < '" + input + "' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(output.find("\nDriver: "), std::string::npos) << "connected: " << output;
    EXPECT_NE(output.find("Have a nice day."), std::string::npos) << output;
}

TEST_F(Iodbc, IodbctestShowsTheRowsOfAQuery) {
    std::string output = RunIodbctest(kTable + "SELECT id, name FROM iodbc_items ORDER BY id\n");
    // Columns as wide as their display sizes; NULL shown as stars.
    EXPECT_NE(output.find("\n1          |apple     \n2          |**********\n\n result set 1 returned 2 rows.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("SQLSTATE="), std::string::npos) << output;
}

}  // namespace
