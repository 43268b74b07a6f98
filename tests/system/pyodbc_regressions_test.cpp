// pyodbc through the unixODBC driver manager against a real vordad, where
// the driver used to fail it: vordad restarting under a result that is
// open (the driver's records for every failure, the cursor and connection
// released, a new connection), and data source names over 15 characters.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

bool WaitForFile(const std::string& path, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!vtest::FileExists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(Restart, PyodbcSeesRecordsReleasesAndReconnects) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    vtest::TempDir dir;
    std::string database = dir.File("restart.db");
    auto server = vtest::VordadProcess::OnDatabase(database);
    ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
    std::string port = server->Service();
    std::string dsn = "restart" + port;
    vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", port}});
    std::string ready = dir.File("ready"), restarted = dir.File("restarted");

    auto client = std::async(std::launch::async, [&] {
        return vtest::RunCommand(vtest::SanitizerPrefix() + python + " '" + kClients + "pyodbc_restart.py' 'DSN=" +
                                 dsn + ";UID=demo;PWD=secret' '" + ready + "' '" + restarted + "' 2>&1");
    });
    bool wasReady = WaitForFile(ready, std::chrono::seconds(30));
    server->Stop();
    // The same port again: the data source names it.
    auto again = vtest::VordadProcess::OnDatabase(database, {"--port", port});
    std::ofstream(restarted).close();
    auto [code, output] = client.get();
    ASSERT_TRUE(wasReady) << output;
    ASSERT_TRUE(again->Started()) << "vordad did not start again: " << again->LogText();
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc restart: all checks passed"), std::string::npos) << output;
    EXPECT_EQ(output.find("did not supply an error"), std::string::npos) << output;
}

// pyodbc connects through SQLDriverConnect ("DSN=..."), which kept only 15
// characters of the name; names up to the driver manager's 32 work.
TEST(LongDataSourceName, PyodbcConnectsByNamesUpTo32Characters) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    vtest::TempDir dir;
    auto server = vtest::VordadProcess::OnDatabase(dir.File("names.db"));
    ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
    for (size_t size : {16, 18, 32}) {
        std::string stem = "long_dsn_" + server->Service() + "_";
        std::string dsn = stem + std::string(size - stem.size(), 'n');
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
        auto [code, output] = vtest::RunCommand(
            vtest::SanitizerPrefix() + python + " -c \"import pyodbc; c = pyodbc.connect('DSN=" + dsn +
            ";UID=demo;PWD=secret'); print('value', c.cursor().execute('SELECT 7').fetchone()[0])\" 2>&1");
        EXPECT_EQ(code, 0) << dsn << ": " << output;
        EXPECT_NE(output.find("value 7"), std::string::npos) << dsn << ": " << output;
    }
}

}  // namespace
