// The owners of the catalog functions through unixODBC with pyodbc, on
// either engine: PostgreSQL's schemas, SQLite's none, and a null owner or
// table pattern told from an empty one when the server takes the mark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

TEST(CatalogOwners, PyodbcTablesAndColumnsBySchema) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    vtest::TempDir dir;
    auto server = vtest::VordadProcess::OnDatabase(dir.File("owners.db"));
    ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
    std::string dsn = "owners" + server->Service();
    vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
    const char* extensions = getenv("VORDO_TEST_EXTENSIONS");
    bool marks = !(extensions && std::string(extensions) == "No");
    auto [code, output] = vtest::RunCommand(
        vtest::SanitizerPrefix() + python +
        " '" VORDO_SOURCE_DIR "/tests/system/clients/pyodbc_catalog_owners.py' 'DSN=" + dsn + ";UID=demo;PWD=secret' " +
        (vtest::VordadProcess::OnPostgres() ? "postgres" : "sqlite") + (marks ? " 1" : " 0") + " 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc owners: all checks passed"), std::string::npos) << output;
}

}  // namespace
