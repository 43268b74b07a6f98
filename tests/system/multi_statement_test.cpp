// Texts of several statements through the unixODBC driver manager and
// pyodbc: each result in turn through nextset(), the first failure the
// execution's, and without the extensions (Extensions=No) the server's
// refusal as before, on both engines. And PostgreSQL's notices in
// cursor.messages, a flood of them bounded in the reply and in vordad's
// memory.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcasecmp(e, "no") == 0;
}

class SeveralStatements : public testing::Test {
protected:
    void SetUp() override {
        python = vtest::PythonWithPyodbc();
        if (python.empty())
            GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
        server = vtest::VordadProcess::OnDatabase(dir.File("several.db"));
        ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
        dsn = "several" + server->Service();
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
    }
    // Runs a client script of tests/system/clients with the data source's
    // connection string and args; its exit status and output.
    std::pair<int, std::string> RunScript(const std::string& script, const std::string& args) {
        return vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 120 " + python + " '" + kClients + script +
                                 "' 'DSN=" + dsn + ";UID=demo;PWD=secret' " + args + " 2>&1");
    }

    vtest::TempDir dir;
    std::unique_ptr<vtest::VordadProcess> server;
    std::string python, dsn;
};

TEST_F(SeveralStatements, PyodbcReadsEachResultWithNextset) {
    auto [code, output] = RunScript("pyodbc_results_client.py", ExtensionsOff() ? "one" : "several");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc results: all checks passed"), std::string::npos) << output;
}

TEST_F(SeveralStatements, PyodbcShowsPostgresNoticesInMessages) {
    if (!vtest::VordadProcess::OnPostgres())
        GTEST_SKIP() << "SQLite raises no notices";
    // Warmed up first: what the flood adds is measured alone.
    auto warm = RunScript("pyodbc_notices_client.py", "absent");
    long before = server->PeakMemoryKb();
    auto [code, output] = RunScript("pyodbc_notices_client.py", ExtensionsOff() ? "absent" : "present");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc notices: all checks passed"), std::string::npos) << output;
    // 10,000 notices of 3 KB each: 30 MB, were any of them kept.
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine holds freed memory back
    EXPECT_LT(server->PeakMemoryKb() - before, 8 * 1024) << "vordad's peak grew by more than 8 MiB";
#else
    (void)before;
#endif
}

}  // namespace
