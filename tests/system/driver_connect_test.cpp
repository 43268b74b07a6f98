// Driver connect and data source setup through the unixODBC driver manager
// and installer: pyodbc against a real vordad, SQLConfigDataSource calling
// the driver's ConfigDSN.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <odbcinst.h>
#include <sstream>
#include <string>

#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

// A Python that has pyodbc (the distribution's, which an interpreter
// earlier on PATH may shadow); empty when there is none.
std::string PythonWithPyodbc() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string probe = std::string(python) + " -c 'import pyodbc' >/dev/null 2>&1";
        // A missing interpreter and a failed import both give a nonzero status, so the loop moves
        // on to the next candidate.
        if (system(probe.c_str()) == 0)
            return python;
    }
    return "";
}

std::pair<int, std::string> RunPython(const std::string& python, const std::string& dir, const std::string& script,
                                      const std::string& argument) {
    std::string path = dir + "/client.py";
    vtest::WriteFile(path, script);
    // Single quotes keep the semicolons and braces of a connection string away from the shell, so
    // neither the path nor the argument may contain a single quote.
    return vtest::RunCommand(vtest::SanitizerPrefix() + python + " '" + path + "' '" + argument + "' 2>&1");
}

// Creates its table without dropping it first, so it needs a database where dc_items does not
// exist. Its printed lines are what ExpectRows matches.
const char* const kClient = R"py(import sys
import pyodbc
cnxn = pyodbc.connect(sys.argv[1], autocommit=True)
cur = cnxn.cursor()
cur.execute("CREATE TABLE dc_items (id INTEGER, name VARCHAR(20))")
cur.execute("INSERT INTO dc_items VALUES (1, 'one')")
cur.execute("INSERT INTO dc_items VALUES (2, 'two')")
for row in cur.execute("SELECT id, name FROM dc_items ORDER BY id"):
    print("row", row[0], row[1])
cnxn.close()
print("done")
)py";

// A vordad and a data source naming it.
class VordadDataSource : public testing::Test {
protected:
    void SetUp() override {
        server = vtest::VordadProcess::OnDatabase(dir.File("test.db"));
        ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
        // The port is part of the name, so servers on different ports get different entries in the
        // shared configuration: port 5480 gives "dc5480".
        dsn = "dc" + std::to_string(server->Port());
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
    }

    // Declared before server, and so destroyed after it: the folder holding the database outlives
    // the process object that uses it.
    vtest::TempDir dir;
    std::unique_ptr<vtest::VordadProcess> server;
    std::string dsn;
};

class PyodbcConnect : public VordadDataSource {
protected:
    void SetUp() override {
        // Looked up before the base set-up, so that a skipped test starts no server.
        python = PythonWithPyodbc();
        if (python.empty())
            GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
        VordadDataSource::SetUp();
    }

    void ExpectRows(const std::string& connectionString) {
        auto [code, output] = RunPython(python, dir.path(), kClient, connectionString);
        ASSERT_EQ(code, 0) << output;
        EXPECT_NE(output.find("row 1 one\nrow 2 two\ndone"), std::string::npos) << output;
        std::string trace = vtest::ReadFile(vtest::OdbcConfig::Get().TracePath());
        // Finding the connect call shows that the trace was being written; without that, the
        // missing password in the next check would prove nothing.
        EXPECT_NE(trace.find("SQLDriverConnect: hdbc="), std::string::npos);
        EXPECT_EQ(trace.find("secret"), std::string::npos) << "the password reached the trace log";
    }

    std::string python;
};

TEST_F(PyodbcConnect, WithADataSource) { ExpectRows("DSN=" + dsn + ";UID=demo;PWD=secret"); }

TEST_F(PyodbcConnect, WithADriverString) {
    // Names the driver instead of a configured data source, so the server's address and port have
    // to come from the string itself.
    ExpectRows("DRIVER={" + vtest::OdbcConfig::Get().DriverName() +
               "};ServerDSN=main;Server=127.0.0.1;Service=" + server->Service() + ";UID=demo;PWD=secret");
}

TEST_F(VordadDataSource, IsqlConnectsWithAConnectionString) {
    // isql -k calls SQLDriverConnect with SQL_DRIVER_NOPROMPT.
    auto [code, output] = vtest::RunCommand("echo 'SELECT 40 + 2' | " + vtest::SanitizerPrefix() +
                                            "isql -k -b 'DSN=" + dsn + ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    // The statement says 40 + 2 so that an echo of its text cannot pass for the computed 42.
    EXPECT_NE(output.find("42"), std::string::npos) << output;
}

// Needs no server: it only has the installer write a section to the private odbc.ini and take it
// out again, reading the file after each step.
TEST(ConfigDataSource, AddsAndRemovesADataSourceThroughTheInstaller) {
    vtest::OdbcConfig& config = vtest::OdbcConfig::Get();
    std::string ini = config.dir() + "/odbc.ini";
    // Each pair ends with a NUL and the list with one more. The last written \0 and the literal's
    // own terminator make up that double NUL.
    const char attributes[] = "DSN=dcSetup\0Server=db.example\0Service=5480\0Password=yes\0";
    ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, config.DriverName().c_str(), attributes));
    std::string text = vtest::ReadFile(ini);
    size_t at = text.find("[dcSetup]");
    ASSERT_NE(at, std::string::npos) << text;
    // Cuts from the header up to the next line that starts with a bracket. When this is the last
    // section, find returns npos, the length is still larger than what remains, and substr stops
    // at the end of the text.
    std::string section = text.substr(at, text.find("\n[", at + 1) - at);
    for (const char* line : {"Driver", "Server", "Service", "Password"})
        EXPECT_NE(section.find(line), std::string::npos) << line << " in " << section;
    EXPECT_NE(section.find("db.example"), std::string::npos);
    // The attribute was given as "yes" and the search is case-sensitive, so this checks that the
    // value is stored in its capitalised form.
    EXPECT_NE(section.find("Yes"), std::string::npos) << section;
    EXPECT_EQ(section.find("Description"), std::string::npos) << "only the given keys";

    // Again the written \0 and the literal's own terminator form the double NUL that ends the
    // list.
    ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_REMOVE_DSN, config.DriverName().c_str(), "DSN=dcSetup\0"));
    EXPECT_EQ(vtest::ReadFile(ini).find("[dcSetup]"), std::string::npos);
}

}  // namespace
