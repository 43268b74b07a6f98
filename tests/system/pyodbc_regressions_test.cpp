// pyodbc through the unixODBC driver manager against a real vordad, where
// the driver used to fail it: vordad restarting under a result that is
// open (the driver's records for every failure, the cursor and connection
// released, a new connection), data source names over 15 characters, and
// a connect's timeout against a server that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the file is polled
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

// A listener that never accepts: the kernel completes the TCP handshake,
// nothing ever answers the login block. connect(timeout=2) sets
// SQL_ATTR_LOGIN_TIMEOUT before connecting, and the driver manager hands it
// on to the driver before SQLDriverConnect.
TEST(LoginTimeout, PyodbcConnectToASilentServerEndsWithinItsTimeout) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size), 0);
    std::string port = std::to_string(ntohs(addr.sin_port));
    std::string dsn = "silent" + port;
    vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", port}});
    auto start = std::chrono::steady_clock::now();
    auto [code, output] = vtest::RunCommand(
        vtest::SanitizerPrefix() + "timeout 60 " + python + " -c \"import pyodbc\ntry:\n pyodbc.connect('DSN=" + dsn +
        ";UID=demo;PWD=secret', timeout=2)\nexcept pyodbc.Error as e: print('refused', e)\" 2>&1");
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(listener);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("refused"), std::string::npos) << output;
    EXPECT_NE(output.find("HYT00"), std::string::npos) << output;
    EXPECT_NE(output.find("within the login timeout"), std::string::npos) << output;
    EXPECT_LT(took, 20.0) << output;  // generous: 2 s, the interpreter's start and a margin
}

}  // namespace
