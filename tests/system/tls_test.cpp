// The driver against a real vordad that serves TLS only (--tls-required)
// with a certificate of `vordad cert`, through the unixODBC driver manager:
// a plain client is refused, Yes and Verify with the certificate are
// served, and Verify without it refuses the self-signed certificate.
#include <gtest/gtest.h>

#include <map>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include "support/odbc_config.h"
#include "support/system_fixture.h"
#include "support/tls_server_files.h"
#include "support/vordad_process.h"

namespace {

using vtest::Diagnostic;

// One server process, started with TLS required, serves the whole table of cases. The test runs in
// three passes: start the server, write one data source per case, then connect through each in
// turn on one shared environment. A case with a refusal text must fail to connect with that
// record; a case without one must connect and also run a query.
TEST(TlsRequired, PlainClientsAreRefusedAndTlsClientsServed) {
    const vtest::ServerCertificate& tls = vtest::VordadCertificate();
    ASSERT_TRUE(tls.failure.empty()) << tls.failure;
    vtest::VordadProcess server({"--tls-cert", tls.certificate, "--tls-key", tls.key, "--tls-required"});
    ASSERT_TRUE(server.Started()) << "vordad did not start: " << server.LogText();
    struct Case {
        const char* what;
        std::map<std::string, std::string> keys;
        const char* refusal;  // the record's start, or null when served
    } cases[] = {
        {"plain", {{"Encrypt", "No"}}, "08S01 [unixODBC][QTX][Vorda ODBC Client]communication failure"},
        {"Yes", {{"Encrypt", "Yes"}}, nullptr},
        {"Verify with the certificate", {{"Encrypt", "Verify"}, {"TLSCAFile", tls.certificate}}, nullptr},
        {"Verify by name", {{"Encrypt", "Verify"}, {"TLSCAFile", tls.certificate}, {"Server", "localhost"}}, nullptr},
        {"Verify against the system store",
         {{"Encrypt", "Verify"}, {"TLSCAFile", ""}},
         "08001 [unixODBC][QTX][Vorda ODBC Client]TLS connection failed: certificate verify failed: self-signed "
         "certificate"},
    };
    // Every data source is written before the driver manager's first look.
    std::vector<std::string> names;
    for (const Case& c : cases) {
        // The size is read before the name is added, so the numbers start at 0: on port 5000 the
        // names are tls5000n0, tls5000n1 and so on. The port keeps them apart from the data
        // sources of other servers.
        names.push_back("tls" + std::to_string(server.Port()) + "n" + std::to_string(names.size()));
        // These are defaults, which the keys of the case then overwrite: "Verify by name" replaces
        // the address by localhost, while the others keep 127.0.0.1.
        std::map<std::string, std::string> keys = {{"Server", "127.0.0.1"}, {"Service", server.Service()}};
        for (const auto& [key, value] : c.keys)
            keys[key] = value;
        vtest::OdbcConfig::Get().AddDataSource(names.back(), keys);
    }
    SQLHENV env = SQL_NULL_HENV;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0), SQL_SUCCESS);
    size_t n = 0;
    for (const Case& c : cases) {
        // names was filled in the order of cases, so both must be walked in step.
        std::string dsn = names[n++];
        SQLHDBC dbc = SQL_NULL_HDBC;
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        SQLRETURN rc = SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>("demo")), SQL_NTS,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>("secret")), SQL_NTS);
        // Read at once, since a later call on the same handle replaces its records.
        std::string record = Diagnostic(SQL_HANDLE_DBC, dbc);
        if (c.refusal) {
            EXPECT_EQ(rc, SQL_ERROR) << c.what;
            // Only the start is compared. A record shorter than the expected text gives a shorter
            // substring and fails the comparison.
            EXPECT_EQ(record.substr(0, std::string(c.refusal).size()), c.refusal) << c.what << ": " << record;
        } else {
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << c.what << ": " << record;
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
            // A query shows that the connection carries requests and results after the handshake.
            // The server has to compute 42, and value starts at 0, so a buffer left unwritten
            // fails.
            EXPECT_EQ(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 41 + 1")), SQL_NTS),
                      SQL_SUCCESS)
                << c.what << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
            SQLINTEGER value = 0;
            SQLLEN indicator = 0;
            EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
            EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &value, 0, &indicator), SQL_SUCCESS);
            EXPECT_EQ(value, 42) << c.what;
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            // Only a served case disconnects; a refused handle was never connected and just needs
            // to be freed.
            EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << c.what << ": " << Diagnostic(SQL_HANDLE_DBC, dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace
