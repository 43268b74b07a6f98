// The programs people use, unchanged, through the unixODBC driver manager
// against a real vordad: isql and iusql running a script, and the pyodbc,
// PHP (odbc functions and PDO_ODBC) and Perl DBD::ODBC clients in
// tests/system/clients, each checking its own results.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/tls_server_files.h"
#include "support/vordad_process.h"

namespace {

const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

// iusql (an overlapping strncpy of its own) and PHP (extensions loaded with
// RTLD_DEEPBIND) stop under the sanitizer runtime that a sanitizer build of
// the driver needs preloaded; the normal build runs them.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZER(program) GTEST_SKIP() << program " does not run under the sanitizer runtime"
#else
#define SKIP_UNDER_SANITIZER(program) (void)0
#endif

// These scripts are written in SQLite's type names; the pyodbc one in both.
#define SKIP_ON_POSTGRES()                  \
    if (vtest::VordadProcess::OnPostgres()) \
    GTEST_SKIP() << "the script uses SQLite's type names"

class Clients : public testing::Test {
protected:
    void SetUp() override {
        server = vtest::VordadProcess::OnDatabase(dir.File("clients.db"));
        ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
        dsn = "clients" + std::to_string(server->Port());
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
        driverString = "DRIVER={" + vtest::OdbcConfig::Get().DriverName() +
                       "};ServerDSN=clients;Server=127.0.0.1;Service=" + server->Service() + ";UID=demo;PWD=secret";
        if (const char* tls = vtest::TestTlsMode())
            driverString += std::string(";Encrypt=") + tls + ";TLSCAFile=" + vtest::VordadCertificate().certificate;
    }

    // Runs a client script with the data source and the driver string; it
    // must end with its success line.
    void RunClient(const std::string& program, const std::string& script, const std::string& success) {
        auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + program + " '" + kClients + script + "' '" +
                                                dsn + "' '" + driverString + "' 2>&1");
        EXPECT_EQ(code, 0) << output;
        EXPECT_NE(output.find(success), std::string::npos) << output;
        std::string trace = vtest::ReadFile(vtest::OdbcConfig::Get().TracePath());
        EXPECT_EQ(trace.find("secret"), std::string::npos) << "the password reached the trace log";
    }

    // isql or iusql running the script; its standard output.
    std::string RunIsql(const std::string& program) {
        auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + program + " -b -v -d'|' -c " + dsn +
                                                " demo secret < '" + kClients + "isql_script.sql' 2>/dev/null");
        EXPECT_EQ(code, 0) << output;
        return output;
    }

    vtest::TempDir dir;
    std::unique_ptr<vtest::VordadProcess> server;
    std::string dsn;
    std::string driverString;
};

TEST_F(Clients, IsqlRunsAScriptOfEveryType) {
    SKIP_ON_POSTGRES();
    EXPECT_EQ(RunIsql("isql"), vtest::ReadFile(kClients + "isql_expected.txt"));
}

TEST_F(Clients, IusqlRunsTheSameScript) {
    SKIP_ON_POSTGRES();
    SKIP_UNDER_SANITIZER("iusql");
    // iusql connects with SQLDriverConnectW without an output buffer, so the
    // completed string is cut (01004) and shown; its error lines carry no
    // SQLSTATE.
    std::string expected = vtest::ReadFile(kClients + "isql_expected.txt");
    expected.erase(expected.find("[S0002]"), 7);
    EXPECT_EQ(RunIsql("iusql"), "[QTX][Vorda ODBC Client]data truncated\n" + expected);
}

TEST_F(Clients, Pyodbc) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    // pyodbc takes the connection strings whole.
    auto [code, output] =
        vtest::RunCommand(vtest::SanitizerPrefix() + python + " '" + kClients + "pyodbc_client.py' 'DSN=" + dsn +
                          ";UID=demo;PWD=secret' '" + driverString + "' " +
                          (vtest::VordadProcess::OnPostgres() ? "postgres" : "sqlite") + " 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc: all checks passed"), std::string::npos) << output;
}

TEST_F(Clients, PyodbcMicrosecondsAndALongDataSourceName) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    // 16 characters, one more than the old limit of the driver's names.
    std::string longDsn = "clients_16_chars";
    vtest::OdbcConfig::Get().AddDataSource(longDsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
    auto [code, output] =
        vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 60 " + python + " '" + kClients +
                          "pyodbc_datetime_client.py' 'DSN=" + longDsn + ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("pyodbc datetime: all checks passed"), std::string::npos) << output;
}

TEST_F(Clients, PhpOdbcAndPdoOdbc) {
    SKIP_ON_POSTGRES();
    SKIP_UNDER_SANITIZER("php");
    if (!vtest::Succeeds("php -m | grep -qx odbc") || !vtest::Succeeds("php -m | grep -qx PDO_ODBC"))
        GTEST_SKIP() << "no php with the odbc and PDO_ODBC modules (php-cli, php-odbc)";
    RunClient("php", "php_client.php", "php: all checks passed");
}

TEST_F(Clients, PhpPreparedSelectsWithParameters) {
    SKIP_UNDER_SANITIZER("php");
    if (!vtest::Succeeds("php -m | grep -qx odbc") || !vtest::Succeeds("php -m | grep -qx PDO_ODBC"))
        GTEST_SKIP() << "no php with the odbc and PDO_ODBC modules (php-cli, php-odbc)";
    RunClient("timeout 60 php", "php_prepared_client.php", "php prepared: all checks passed");
}

TEST_F(Clients, PerlDbdOdbc) {
    SKIP_ON_POSTGRES();
    if (!vtest::Succeeds("perl -MDBD::ODBC -e 1"))
        GTEST_SKIP() << "no Perl DBD::ODBC (libdbd-odbc-perl)";
    RunClient("perl", "perl_client.pl", "perl: all checks passed");
}

}  // namespace
