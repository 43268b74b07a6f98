// pyodbc through the unixODBC driver manager against a real vordad on
// either engine, reading the values whose descriptions used to spoil them:
// SQLite's REAL values, CHAR values, PostgreSQL's character expressions
// without a length, money and the types without an SQL type of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

TEST(DescribedValues, PyodbcReadsEachValueWhole) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    vtest::TempDir dir;
    auto server = vtest::VordadProcess::OnDatabase(dir.File("values.db"));
    ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
    std::string dsn = "values" + server->Service();
    vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 120 " + python + " '" + kClients +
                                            "pyodbc_values_client.py' 'DSN=" + dsn + ";UID=demo;PWD=secret' " +
                                            (vtest::VordadProcess::OnPostgres() ? "postgres" : "sqlite") + " 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc values: all checks passed"), std::string::npos) << output;
}

}  // namespace
