// Encrypt=Yes and Verify against a scripted peer that speaks TLS: inside
// TLS the peer receives the bytes of the plain conversation, Encrypt=No
// sends exactly those bytes in the clear, and every refused handshake or
// certificate ends the connect with 08001 and its reason before a byte of
// the protocol has gone out.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/trace.h"
#include "driver_fixture.h"
#include "support/files.h"
#include "support/tls_certificates.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kClient[] = "[QTX][Vorda ODBC Client]";

class Tls : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        caFile = files.File("ca.pem");
        vtest::WriteFile(caFile, vtest::Certificates().ca.certificate);
    }
    // SQLDriverConnect to the peer at host through a fresh data source.
    SQLRETURN Connect(ScriptedPeer& peer, const std::string& host, const std::string& keywords,
                      const std::string& iniKeys = std::string()) {
        // One length whatever the counter says: the frames carry the name.
        lastDsn = FreshDataSourceName("tls");
        lastDsn.resize(16, 'x');
        AddDataSource(lastDsn, host, peer.Service(), iniKeys);
        std::string in = "DSN=" + lastDsn + ";UID=scott;PWD=tiger" + keywords;
        SQLCHAR buffer[1024];
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, buffer, sizeof buffer, &length,
                                        SQL_DRIVER_NOPROMPT);
        out = SQL_SUCCEEDED(rc) ? std::string(reinterpret_cast<char*>(buffer)) : std::string();
        return rc;
    }
    void ExpectOneRecord(const char* state, const std::string& text) {
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, state);
        EXPECT_EQ(records[0].native, 3047);
        EXPECT_EQ(records[0].message, kClient + text);
    }
    static ScriptedPeer* TlsPeer(const vtest::PemPair& identity) {
        auto* peer = new ScriptedPeer;
        peer->UseTls(vtest::ServerContext(identity));
        return peer;
    }

    vtest::TempDir files;
    std::string caFile;
    std::string lastDsn;
    std::string out;
};

// The same conversation plain and inside TLS is the same bytes; the output
// string keeps the keys only when they were given.
TEST_F(Tls, InsideTlsThePeerReceivesThePlainConversation) {
    struct Case {
        const char* what;
        bool tls;
        std::string host;
        std::string keywords;
        std::string iniKeys;
        const char* kept;  // in the output connection string, or null
    } cases[] = {
        {"no key", false, "127.0.0.1", "", "", nullptr},
        {"Encrypt=No", false, "127.0.0.1", ";Encrypt=No", "", nullptr},
        {"Encrypt=Yes", true, "127.0.0.1", ";Encrypt=Yes", "", ";Encrypt=Yes"},
        {"Encrypt=Verify by address", true, "127.0.0.1", ";Encrypt=Verify;TLSCAFile=" + caFile, "",
         ";Encrypt=Verify;TLSCAFile="},
        {"Encrypt = verify by name, from odbc.ini", true, "localhost", "",
         "Encrypt = verify\nTLSCAFile = " + caFile + "\n", ";Encrypt=Verify;TLSCAFile="},
    };
    std::vector<std::string> seen;
    for (const Case& c : cases) {
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
        std::unique_ptr<ScriptedPeer> peer(c.tls ? TlsPeer(vtest::Certificates().leaf) : new ScriptedPeer);
        peer->Then(Send(ConnectReply()));
        peer->Then(Send(Reply(0, U32(3))));
        peer->Then(Send(Reply(0)));
        peer->Then(Send(Reply(0)));
        ASSERT_EQ(Connect(*peer, c.host, c.keywords, c.iniKeys), SQL_SUCCESS)
            << c.what << ": " << Describe(Records(env, dbc, nullptr));
        if (c.kept)
            EXPECT_NE(out.find(c.kept), std::string::npos) << c.what << ": " << out;
        else
            EXPECT_EQ(out.find("Encrypt"), std::string::npos) << c.what << ": " << out;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
        EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << c.what;
        ASSERT_TRUE(peer->WaitForClientEnd(1));
        EXPECT_EQ(peer->FailedHandshakes(), 0) << c.what;
        std::string all = peer->LoginBlock();
        for (const Frame& f : peer->Frames())
            all += f.bytes;
        size_t at = all.find(lastDsn);
        ASSERT_NE(at, std::string::npos) << c.what;
        all.replace(at, lastDsn.size(), std::string(lastDsn.size(), 'D'));
        seen.push_back(ToHex(all));
    }
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[0]) << cases[i].what;
}

// Each refusal: 08001 with the reason, and nothing of the protocol sent.
TEST_F(Tls, RefusedHandshakesAndCertificatesGiveTheirReasons) {
    const std::string failed = "TLS connection failed: ";
    struct Case {
        const char* what;
        const vtest::PemPair* identity;  // null: a plain peer
        std::string host;
        std::string keywords;
        std::string text;  // the whole message, or its start when prefix
        bool prefix;
    } cases[] = {
        {"self-signed, checked against the CA", &vtest::Certificates().stranger, "127.0.0.1",
         ";Encrypt=Verify;TLSCAFile=" + caFile, failed + "certificate verify failed: self-signed certificate", false},
        {"self-signed, checked against the system store", &vtest::Certificates().stranger, "127.0.0.1",
         ";Encrypt=Verify", failed + "certificate verify failed: self-signed certificate", false},
        {"signed by an unknown CA", &vtest::Certificates().leaf, "127.0.0.1", ";Encrypt=Verify",
         failed + "certificate verify failed: unable to get local issuer certificate", false},
        {"another host name", &vtest::Certificates().otherName, "localhost", ";Encrypt=Verify;TLSCAFile=" + caFile,
         failed + "certificate verify failed: hostname mismatch", false},
        {"another address", &vtest::Certificates().otherName, "127.0.0.1", ";Encrypt=Verify;TLSCAFile=" + caFile,
         failed + "certificate verify failed: IP address mismatch", false},
        {"a CA file that is not there", &vtest::Certificates().leaf, "127.0.0.1",
         ";Encrypt=Verify;TLSCAFile=" + files.File("missing.pem"), failed + "TLSCAFile " + files.File("missing.pem"),
         true},
        {"a server without TLS that closes", nullptr, "127.0.0.1", ";Encrypt=Yes", failed, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
        std::unique_ptr<ScriptedPeer> peer(c.identity ? TlsPeer(*c.identity) : new ScriptedPeer);
        if (!c.identity)  // its answer to the first 80 bytes of the hello
            peer->OnLogin(Partial(U16(0), 2));
        peer->Then(Send(ConnectReply()));
        EXPECT_EQ(Connect(*peer, c.host, c.keywords), SQL_ERROR) << c.what;
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), 1u) << c.what << ": " << Describe(records);
        EXPECT_EQ(records[0].state, "08001") << c.what;
        EXPECT_EQ(records[0].native, 3047) << c.what;
        std::string expected = kClient + c.text;
        if (c.prefix)
            EXPECT_EQ(records[0].message.substr(0, expected.size()), expected) << c.what;
        else
            EXPECT_EQ(records[0].message, expected) << c.what;
        EXPECT_TRUE(peer->Frames().empty()) << c.what;
        if (c.identity) {
            EXPECT_TRUE(peer->LoginBlock().empty()) << c.what;
        }
    }
}

// A CA file that changed between two connects is read again: the second
// connect trusts what the file holds now.
TEST_F(Tls, AChangedCaFileIsReadAgain) {
    std::unique_ptr<ScriptedPeer> peer(TlsPeer(vtest::Certificates().stranger));
    peer->Then(Send(ConnectReply()));
    EXPECT_EQ(Connect(*peer, "127.0.0.1", ";Encrypt=Verify;TLSCAFile=" + caFile), SQL_ERROR);
    ExpectOneRecord("08001", "TLS connection failed: certificate verify failed: self-signed certificate");
    vtest::WriteFile(caFile, vtest::Certificates().stranger.certificate + "\n");
    ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    EXPECT_EQ(Connect(*peer, "127.0.0.1", ";Encrypt=Verify;TLSCAFile=" + caFile), SQL_SUCCESS)
        << Describe(Records(env, dbc, nullptr));
}

// Yes encrypts without checking: a self-signed certificate is taken.
TEST_F(Tls, YesTakesAnyCertificate) {
    std::unique_ptr<ScriptedPeer> peer(TlsPeer(vtest::Certificates().stranger));
    peer->Then(Send(ConnectReply()));
    ASSERT_EQ(Connect(*peer, "localhost", ";Encrypt=YES"), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    EXPECT_EQ(peer->LoginBlock().size(), 80u);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS_WITH_INFO);  // the script has no answer to the disconnect
}

// ReadTimeout bounds a reply inside TLS as outside: the connection is
// broken with 08S01 and the next call sends nothing.
TEST_F(Tls, AReplyPastTheReadTimeoutInsideTlsBreaksTheConnection) {
    std::unique_ptr<ScriptedPeer> peer(TlsPeer(vtest::Certificates().leaf));
    peer->Then(Send(ConnectReply()));
    ASSERT_EQ(Connect(*peer, "127.0.0.1", ";Encrypt=Yes;ReadTimeout=1"), SQL_SUCCESS)
        << Describe(Records(env, dbc, nullptr));
    peer->Then(Send(Reply(0, U32(3))));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    peer->Then(Silent());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_ERROR);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 6.0);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].message, std::string(kClient) + "communication failure: no reply within the read timeout");
    size_t sent = peer->Frames().size();
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 2"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(peer->Frames().size(), sent);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS_WITH_INFO);
}

// The trace says TLS is in use, with its protocol version and cipher.
TEST_F(Tls, TheTraceNamesTheProtocolAndTheCipher) {
    std::string log = files.File("trace.log");
    vordo::TraceSetMode("N2", fopen(log.c_str(), "a"));
    std::unique_ptr<ScriptedPeer> peer(TlsPeer(vtest::Certificates().leaf));
    peer->Then(Send(ConnectReply()));
    SQLRETURN rc = Connect(*peer, "127.0.0.1", ";Encrypt=Verify;TLSCAFile=" + caFile);
    vordo::TraceSetMode("", nullptr);
    ASSERT_EQ(rc, SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    EXPECT_NE(vtest::ReadFile(log).find("TLS in use: TLSv1.3, cipher TLS_"), std::string::npos) << vtest::ReadFile(log);
}

// A value that is none of No, Yes, Verify is refused before the server is
// reached, never taken as No.
TEST_F(Tls, AnEncryptValueOfNoMeaningIsRefused) {
    struct Case {
        std::string keywords;
        std::string iniKeys;
    } cases[] = {{";Encrypt=Maybe", ""}, {";Encrypt=1", ""}, {";Encrypt=Verify please", ""}, {"", "Encrypt = On\n"}};
    for (const Case& c : cases) {
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
        ScriptedPeer peer;
        EXPECT_EQ(Connect(peer, "127.0.0.1", c.keywords, c.iniKeys), SQL_ERROR) << c.keywords << c.iniKeys;
        ExpectOneRecord("08001", "invalid Encrypt value: use No, Yes or Verify");
        EXPECT_EQ(peer.Connections(), 0) << c.keywords << c.iniKeys;
    }
}

// A server that takes the TCP connection and never answers the client
// hello: the handshake ends with the login timeout, as the login would.
TEST_F(Tls, AHandshakeThatNeverEndsEndsWithTheLoginTimeout) {
    ScriptedPeer peer;
    peer.OnLogin(Silent());
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 1), SQL_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Connect(peer, "127.0.0.1", ";Encrypt=Verify"), SQL_ERROR);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 6.0);  // a guard against a hang, with a generous margin
    ExpectOneRecord("S1T00", "timeout expired: the server did not answer within the login timeout");
    EXPECT_TRUE(peer.WaitForClientEnd(1));
}

}  // namespace
