// LibreOffice's ODBC driver (sdbc:odbc:DSN) in a headless office, driven by
// tests/system/clients/libreoffice_client.py through python3-uno, against a
// real vordad: a query and a prepared statement with a parameter read
// through SDBC result sets, and a table opened with its primary key shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <strings.h>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/system_fixture.h"

namespace {

bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcasecmp(e, "no") == 0;
}

class LibreOffice : public vtest::SystemFixture {
protected:
    void SetUp() override {
        if (!vtest::Succeeds("command -v soffice") || !vtest::Succeeds("/usr/bin/python3 -c 'import uno'"))
            GTEST_SKIP() << "no headless LibreOffice with python3-uno (libreoffice-base-nogui, python3-uno)";
#if defined(__SANITIZE_ADDRESS__)
        // The office's own C++ exceptions fail inside a preloaded
        // AddressSanitizer runtime; the normal build runs this test.
        GTEST_SKIP() << "LibreOffice cannot run with AddressSanitizer preloaded";
#endif
        SystemFixture::SetUp();
    }
};

TEST_F(LibreOffice, QueryPreparedStatementAndATablesKeyThroughSdbc) {
    // The script bounds the office's start-up and stops it; timeout bounds
    // the rest.
    auto [code, output] = vtest::RunCommand(
        vtest::SanitizerPrefix() +
        "timeout 120 /usr/bin/python3 '" VORDO_SOURCE_DIR "/tests/system/clients/libreoffice_client.py' '" + dsn +
        "' demo secret " + (ExtensionsOff() ? "absent" : "present") + " 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("libreoffice: all checks passed"), std::string::npos) << output;
    // With CharSet=UTF-8 the office's text reaches the server as UTF-8: the
    // value it inserted equals the same text from here.
    ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM lo_items WHERE name = 'h\xc3\xa9llo'"), 1);
}

}  // namespace
