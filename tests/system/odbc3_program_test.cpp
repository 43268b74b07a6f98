// The ODBC 3 C program of tests/system/clients (odbc3_program.c), built
// against each driver manager, against a real vordad: connect, a prepared
// INSERT with bound parameters, then one part per test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/commands.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

struct Manager {
    const char* name;
    const char* program;       // empty when this build has none
    const char* environment;   // before the command
    const char* missingTable;  // the SQLSTATE the application sees
};

// unixODBC maps the driver's ODBC 2 states for an ODBC 3 application;
// iODBC passes them through.
#ifndef VORDO_ODBC3_PROGRAM_IODBC
#define VORDO_ODBC3_PROGRAM_IODBC ""
#endif
const Manager kManagers[] = {
    {"unixODBC", VORDO_ODBC3_PROGRAM_UNIXODBC, "", "42S02"},
    {"iODBC", VORDO_ODBC3_PROGRAM_IODBC, "iodbc", "S0002"},
};

void PrintTo(const Manager& manager, std::ostream* out) { *out << manager.name; }

class Odbc3Program : public vtest::SystemFixture, public testing::WithParamInterface<Manager> {
protected:
    // The program's output for the parts; the lines of the set-up and the
    // final count of failed calls are checked here.
    std::string Run(const std::string& parts) {
        const Manager& manager = GetParam();
        std::string environment = manager.environment[0] ? vtest::OdbcConfig::Get().IodbcEnvironment() : "";
        auto [code, output] =
            vtest::RunCommand(environment + vtest::SanitizerPrefix() + "timeout 60 " + manager.program +
                              " 'DSN=" + dsn + ";UID=demo;PWD=secret' " + parts + " 2>&1");
        EXPECT_EQ(code, 0) << output;
        const std::string head = "connected\ninserted 150 rows\n", tail = "failed calls: 0\n";
        EXPECT_EQ(output.compare(0, head.size(), head), 0) << output;
        EXPECT_TRUE(output.size() >= tail.size() && output.compare(output.size() - tail.size(), tail.size(), tail) == 0)
            << output;
        if (output.compare(0, head.size(), head) != 0 || output.size() < head.size() + tail.size())
            return output;
        return output.substr(head.size(), output.size() - head.size() - tail.size());
    }

    void SetUp() override {
        if (!GetParam().program[0])
            GTEST_SKIP() << "no iODBC in this build (libiodbc2 and libiodbc2-dev's package file: scripts/bootstrap)";
        SystemFixture::SetUp();
    }
};

TEST_P(Odbc3Program, Rows) {
    EXPECT_EQ(Run("rows"),
              "rows: 2 columns\n"
              "rows: 147|item 147\n"
              "rows: 148|item 148\n"
              "rows: 149|item 149\n"
              "rows: 150|item 150\n"
              "rows: end\n"
              "rows again: 150\n");
}

TEST_P(Odbc3Program, Catalogs) {
    EXPECT_EQ(Run("catalogs"),
              "table: odbc3_items\n"
              "column: id 4\n"
              "column: name 12\n");
}

TEST_P(Odbc3Program, Diagnostics) {
    std::string output = Run("diagnostics");
    // One record, the server's, with the state the manager gives an ODBC 3
    // application; the statement runs again after it.
    EXPECT_NE(output.find("diagnostics: rc=-1\ndiagnostics: " + std::string(GetParam().missingTable) +
                          " [QTX][Vorda ODBC Server]"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("no_such_table"), std::string::npos) << output;
    EXPECT_NE(output.find("diagnostics: 1 record(s)\ndiagnostics: then updated 1\n"), std::string::npos) << output;
}

TEST_P(Odbc3Program, FetchScroll) {
    // Every row once and in order, in 150 rowsets of one and in two of 100;
    // the last rowset's 50 positions without a row say so.
    EXPECT_EQ(Run("scroll"),
              "scroll 1: 150 calls, 150 rows, in order, status 150 success 0 norow 0 other\n"
              "scroll 100: 2 calls, 150 rows, in order, status 150 success 50 norow 0 other\n");
}

INSTANTIATE_TEST_SUITE_P(DriverManagers, Odbc3Program, testing::ValuesIn(kManagers),
                         [](const testing::TestParamInfo<Manager>& info) { return std::string(info.param.name); });

}  // namespace
