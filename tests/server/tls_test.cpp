// TLS in vordad, with real TLS clients on loopback: TLS and plain clients
// on one port, --tls-required, handshakes that stall or are garbage, the
// refusals at start, and the certificates of vordad cert.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/result_rows.h"
#include "client/test_certificate.h"
#include "client/test_client.h"
#include "wire/extensions.h"
#include "server.h"
#include "support/commands.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

using Clock = std::chrono::steady_clock;

// A session's one query answered, with its row.
void ExpectAnswered(TestClient& client, const std::string& what) {
    // The helper returns void because ASSERT_ macros need that. A fatal failure here leaves only
    // this helper, so the calling test goes on to its next line.
    uint32_t id = client.AllocStatement();
    ASSERT_NE(id, 0u) << what;
    vordo::ExecDirectRequest request;
    request.statementId()->value = id;
    // The joined word is nowhere in the request text, so a reply that merely echoed the statement
    // would not pass: the server has to evaluate 'forty' || 'two' to give fortytwo.
    SetText(request.statement()->value, "SELECT 'forty' || 'two' AS answer");
    ResultRows result = ReadResult(client, request, id);
    ASSERT_EQ(result.returnCode, 0) << what << ": " << client.Error(id).text;
    EXPECT_EQ(result.Column("answer"), std::vector<std::string>{"fortytwo"}) << what;
    EXPECT_EQ(client.FreeStatement(id, 1), 0) << what;
}

// Gives each test its own certificate, while the test itself starts the server with the flags it
// needs. The server is a local of the test body, so it is gone before cert_ is destroyed.
class Tls : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test starts a server on a
    // certificate that was not made.
    void SetUp() override { ASSERT_TRUE(cert_.Made()) << cert_.output; }
    std::unique_ptr<VordadProcess> Serve(bool required, std::vector<std::string> more = {}) {
        std::vector<std::string> args = cert_.Args(required);
        args.insert(args.end(), more.begin(), more.end());
        auto server = std::make_unique<VordadProcess>(args);
        // EXPECT_ rather than ASSERT_, which cannot be used in a function that returns a value.
        // After a failed start the caller still gets the object and can print its log.
        EXPECT_TRUE(server->Started()) << server->LogText();
        return server;
    }
    // A client that checks the server against the test certificate.
    void Verifying(TestClient& client) { client.UseTls(cert_.cert, "localhost"); }

    TestCertificate cert_;
};

TEST_F(Tls, TlsAndPlainClientsAreServedOnOnePort) {
    auto server = Serve(false);
    TestClient secure, plain;
    Verifying(secure);
    ASSERT_TRUE(secure.Start(server->Port())) << secure.TlsError() << server->LogText();
    ExpectAnswered(secure, "over TLS");
    ASSERT_TRUE(plain.Start(server->Port()));
    ExpectAnswered(plain, "plain");
    // A reply larger than any TLS record and the socket's buffers.
    uint32_t id = secure.AllocStatement();
    // The result is one integer, 3000000 + 2 * 1000000 = 5000000: the large values exist only
    // inside the server here. The large reply is that of the next statement.
    ASSERT_EQ(secure.ExecDirect(id, "SELECT length(zeroblob(3000000)) + length(hex(randomblob(1000000)))"), 0);
    vordo::ExecDirectRequest big;
    big.statementId()->value = secure.AllocStatement();
    // hex() writes two digits for each byte, so 1500000 zero bytes become 3000000 characters '0',
    // about 183 times the 16384 bytes of plain text one TLS record can hold. Comparing the whole
    // string catches a piece lost, repeated or cut at a record boundary.
    SetText(big.statement()->value, "SELECT hex(zeroblob(1500000)) AS h");
    ResultRows rows = ReadResult(secure, big, big.statementId()->value);
    ASSERT_EQ(rows.returnCode, 0);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0], std::string(3000000, '0'));
    // What TLS costs, against the plain client in the same run (printed).
    auto timed = [](TestClient& c, int trips) {
        auto start = Clock::now();
        for (int i = 0; i < trips; ++i) {
            vordo::ExecDirectRequest r;
            r.statementId()->value = c.AllocStatement();
            SetText(r.statement()->value, "SELECT hex(zeroblob(500000))");
            ReadResult(c, r, r.statementId()->value);
            c.FreeStatement(r.statementId()->value, 1);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The two runs follow one another, first TLS and then plain, so they do not compete for the
    // server. The ratio is printed and not asserted because it depends on the machine.
    double overTls = timed(secure, 20), overTcp = timed(plain, 20);
    printf("20 statements of 1 MB each: %.3f s over TLS, %.3f s plain (%.2fx)\n", overTls, overTcp, overTls / overTcp);
    secure.Close();
    plain.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
    EXPECT_NE(server->LogText().find("TLS served with the certificate"), std::string::npos);
    // The TLS client connected first, which makes it session 1. The text stops after "TLSv1." so
    // that either TLS 1.2 or 1.3 satisfies it.
    EXPECT_NE(server->LogText().find("session 1: TLS TLSv1."), std::string::npos) << server->LogText();
}

TEST_F(Tls, RequiredRefusesPlainClientsAndServesTlsOnes) {
    auto server = Serve(true);
    for (int i = 0; i < 3; ++i) {
        TestClient plain;
        // Opening the connection succeeds even under --tls-required. The refusal shows only at
        // Login, which gets no answer, and then in the closed connection.
        ASSERT_TRUE(plain.Open(server->Port()));
        EXPECT_EQ(plain.Login(), -1000) << "a plain client got an answer";
        EXPECT_TRUE(plain.ReadUntilClosed());
    }
    TestClient secure;
    Verifying(secure);
    ASSERT_TRUE(secure.Start(server->Port())) << secure.TlsError();
    ExpectAnswered(secure, "over TLS");
    // Refusals are logged, but a flood of them not line by line.
    EXPECT_TRUE(server->WaitForLog("closed: TLS is required"));
    std::string log = server->LogText();
    size_t lines = 0;
    // Searching again from at + 1 steps past the match just counted; starting at the same position
    // would find it forever.
    for (size_t at = log.find("TLS is required"); at != std::string::npos; at = log.find("TLS is required", at + 1))
        ++lines;
    // Three plain clients were refused, so one line for each would give 3 and fail. The wait above
    // has already made sure that there is at least one.
    EXPECT_LT(lines, 3u) << log;
    // Stopping ends a TLS session waiting for its next request, too.
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
    EXPECT_TRUE(secure.ReadUntilClosed());
}

// The cancel connection is a connection like any other: over TLS too.
TEST_F(Tls, ACancelConnectionOverTlsStopsTheStatement) {
    auto server = Serve(true);
    TestClient running;
    Verifying(running);
    // The session is opened step by step instead of with Start, because the test needs the reply
    // to its own ConnectRequest: the cancel key is read from it.
    ASSERT_TRUE(running.Open(server->Port()));
    ASSERT_EQ(running.Login(), 0);
    vordo::ConnectRequest connect;
    SetText(connect.dataSource()->value, "demo");
    SetText(connect.userName()->value, "tester");
    SetText(connect.password()->value, "secret");
    ASSERT_EQ(running.Exchange(connect), 0);
    vordo::Extensions named;
    // One character more than the key's digits, for the terminating zero: the key is later passed
    // to SetText as a C string.
    char key[vordo::kCancelKeyDigits + 1] = "";
    const vordo::String& version = connect.versionElement()->value;
    // The version text that came back with the connect reply yields both the offered extensions
    // and the key. Without cancel at 1 the rest of the test would have nothing to exercise, so it
    // stops here.
    vordo::ReadServerVersion(version.Text(), version.Length(), named, &key);
    ASSERT_EQ(named.cancel, 1);

    uint32_t id = running.AllocStatement();
    // Starts at -2 so that a call that never set it cannot pass for the -1 expected of a cancelled
    // statement. The thread writes it and the test reads it only after join, so it needs no lock.
    int rc = -2;
    // Taken before the thread starts, so that the statement's own work cannot be part of the idle
    // figure it is compared with.
    double idle = server->CpuSeconds();
    std::thread t([&] {
        // Counting 500000000 recursive rows keeps the statement busy long enough for a second
        // connection to be set up and to cancel it.
        rc = running.ExecDirect(id,
                                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                "WHERE x < 500000000) SELECT COUNT(*) FROM c");
    });
    // The cancel must meet a running statement. Sent too early, it could arrive before there is
    // anything to stop.
    EXPECT_TRUE(server->WaitForCpu(idle)) << "the count does not run";
    TestClient canceller;
    Verifying(canceller);
    // The server requires TLS, so this connection must use it as well. It logs in but sends no
    // ConnectRequest: the statement id and the key are what the cancel request carries.
    ASSERT_TRUE(canceller.Open(server->Port()));
    ASSERT_EQ(canceller.Login(), 0);
    vordo::CancelRequest cancel;
    cancel.statementId()->value = id;
    SetText(cancel.password()->value, key);
    EXPECT_EQ(canceller.Exchange(cancel), 0);
    t.join();
    EXPECT_EQ(rc, -1);
    // S1008 is the ODBC 2 state for a cancelled operation, which tells this end from another error
    // that also returns -1. The query that follows shows that the session outlives its cancelled
    // statement.
    EXPECT_EQ(running.Error(id).sqlstate, "S1008");
    ExpectAnswered(running, "after the cancel");
    running.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

// A handshake begun and never finished holds its place only until the
// login deadline; the lobby serves others meanwhile.
TEST_F(Tls, AStalledHandshakeIsEndedByTheLoginTimeout) {
    auto server = Serve(false, {"--login-timeout", "2"});
    TestClient stalled;
    stalled.UseTls();
    ASSERT_TRUE(stalled.OpenTcp(server->Port()));
    // Only the first handshake message is sent. The client never reads the server's answer to
    // continue, so the handshake stays open until the server ends it.
    ASSERT_TRUE(stalled.SendClientHello());
    auto start = Clock::now();
    TestClient bystander;
    Verifying(bystander);
    ASSERT_TRUE(bystander.Start(server->Port())) << bystander.TlsError();
    ExpectAnswered(bystander, "beside a stalled handshake");
    EXPECT_TRUE(stalled.ReadUntilClosed());
    // The bound is 1.5 s and not the full 2 s of --login-timeout because the clock is read only
    // after the connection was opened and the hello sent, when part of the time may have passed
    // already.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_TRUE(server->WaitForLog("failed: not finished before the login deadline")) << server->LogText();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

// What follows a first byte of 0x16 that is no TLS: the connection is
// closed with one line saying why, and the server serves on.
TEST_F(Tls, GarbageAfterAHandshakeByteIsRefusedCleanly) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Strings with zero bytes are built with an explicit length, since a plain literal would end
    // at the first zero. The header's last two bytes are the record length: 00 10 is 16 and
    // matches the 16 'x', 00 40 is 64 and matches the 64 zeros, while ff ff announces 65535, more
    // than TLS allows. In the first case the escape ends at 'g', which is no hex digit; a letter
    // from a to f would be taken into it.
    const Case kCases[] = {
        {"text", "\x16garbage that is no record at all, and more of it....."},
        {"a wrong version", std::string("\x16\x09\x09\x00\x10", 5) + std::string(16, 'x')},
        {"a record over the limit", std::string("\x16\x03\x01\xff\xff", 5) + std::string(100, '\0')},
        {"a hello of zeros", std::string("\x16\x03\x01\x00\x40", 5) + std::string(64, '\0')},
    };
    auto server = Serve(false);
    size_t n = 0;
    for (const Case& c : kCases) {
        TestClient raw;
        ASSERT_TRUE(raw.Open(server->Port())) << c.name;
        ASSERT_TRUE(raw.SendRaw(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_TRUE(raw.ReadUntilClosed()) << c.name;
        // Each case opens one connection, so the cases are sessions 1 to 4. Waiting for the case's
        // own number keeps the line of an earlier case from satisfying a later one.
        EXPECT_TRUE(server->WaitForLog("session " + std::to_string(++n) + ": TLS handshake with 127.0.0.1:"))
            << c.name << "\n"
            << server->LogText();
    }
    // One alone, then the end.
    TestClient lone;
    ASSERT_TRUE(lone.Open(server->Port()));
    ASSERT_TRUE(lone.SendRaw("\x16", 1));
    // Only the sending side is closed: the server sees the input end inside a record header, while
    // the client can still read and notice the close.
    lone.ShutdownWrite();
    EXPECT_TRUE(lone.ReadUntilClosed());
    TestClient plain;
    ASSERT_TRUE(plain.Start(server->Port()));
    ExpectAnswered(plain, "after the garbage");
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

// A client that sends its ciphertext a byte at a time meets the same
// deadlines as a plain one: its handshake the login deadline, its request
// the request deadline. Nothing inside OpenSSL waits for a whole record.
TEST_F(Tls, TricklingCiphertextMeetsTheDeadlines) {
    auto server = Serve(false, {"--login-timeout", "1", "--request-timeout", "1"});
    TestClient login;
    login.UseTls();
    ASSERT_TRUE(login.OpenTcp(server->Port()));
    login.Trickle(50);
    // The result is ignored on purpose, as the server is expected to close while the hello is
    // still being sent.
    login.SendClientHello();  // a few hundred bytes: ends when the server closes
    EXPECT_TRUE(login.ReadUntilClosed());
    EXPECT_TRUE(server->WaitForLog("not finished before the login deadline")) << server->LogText();

    TestClient request;
    Verifying(request);
    ASSERT_TRUE(request.Start(server->Port())) << request.TlsError();
    // Slowed down only after Start, so that the handshake and the login pass at full speed within
    // their one second and the request alone runs into its deadline.
    request.Trickle(50);
    // No statement is allocated for this id: the request must never arrive whole, so the server
    // does not get to look it up.
    uint32_t id = 1;
    // The long literal pads the message, which must still be incomplete when the one-second
    // request deadline passes.
    std::string sql = "SELECT '" + std::string(200, 'x') + "'";
    vordo::ExecDirectRequest exec;
    exec.statementId()->value = id;
    SetText(exec.statement()->value, sql);
    auto start = Clock::now();
    EXPECT_EQ(request.Exchange(exec), -1000);
    // A loose bound that allows for a slow machine. It shows that the exchange is cut off, not how
    // exactly the deadline is kept.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(server->WaitForLog("ended: the message did not arrive whole before its deadline")) << server->LogText();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

TEST(TlsStart, UnusableSettingsStopTheStartWithTheReason) {
    // Two separate pairs, so that a valid key can be offered with a valid certificate it does not
    // belong to.
    TestCertificate good, other;
    ASSERT_TRUE(good.Made() && other.Made()) << good.output << other.output;
    TempDir dir;
    // The PEM markers are right and only the body is not, so this file is found and opened but
    // fails when its content is decoded.
    WriteFile(dir.File("junk.pem"), "-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    struct Case {
        std::string args;
        const char* says;
    };
    const Case kCases[] = {
        {"--tls-cert " + dir.File("missing.pem") + " --tls-key " + good.key, "cannot use the TLS certificate"},
        {"--tls-cert " + good.cert + " --tls-key " + dir.File("missing.pem"), "cannot use the TLS key"},
        {"--tls-cert " + dir.File("junk.pem") + " --tls-key " + good.key, "cannot use the TLS certificate"},
        {"--tls-cert " + good.cert + " --tls-key " + good.cert, "cannot use the TLS key"},
        {"--tls-cert " + good.cert + " --tls-key " + other.key, "does not belong to the certificate"},
        {"--tls-cert " + good.cert, "--tls-cert and --tls-key go together"},
        {"--tls-key " + good.key, "--tls-cert and --tls-key go together"},
        {"--tls-required", "--tls-required needs --tls-cert and --tls-key"},
    };
    for (const Case& c : kCases) {
        // Standard error is joined to the output because the reason is looked for there. The
        // command has to end by itself to give an exit code, so a server that started after all
        // would hold the test here.
        auto run = RunCommand(std::string(VORDO_VORDAD_PATH) + " --listen 127.0.0.1 --port 0 --database " +
                              dir.File("t.db") + " " + c.args + " 2>&1 </dev/null");
        EXPECT_NE(run.first, 0) << c.args;
        EXPECT_NE(run.second.find(c.says), std::string::npos) << c.args << ": " << run.second;
        EXPECT_EQ(run.second.find("listening on 127.0.0.1:"), std::string::npos) << c.args;
        // The message may name the key file but must not quote what is in it.
        EXPECT_EQ(run.second.find("PRIVATE KEY"), std::string::npos) << c.args;
    }
}

TEST(TlsStart, ListeningBeyondLoopbackWithoutTlsIsWarnedAbout) {
    struct Case {
        const char* address;
        bool tls;
        bool warned;
    };
    const Case kCases[] = {
        {"0.0.0.0", false, true}, {"192.168.1.20", false, true}, {"10.0.0.1", false, true},
        {"0.0.0.0", true, false}, {"127.0.0.1", false, false},   {"127.4.5.6", false, false},
    };
    for (const Case& c : kCases) {
        std::string line = vordad::ListenWarning(c.address, c.tls);
        EXPECT_EQ(!line.empty(), c.warned) << c.address << " " << c.tls;
        if (c.warned) {
            EXPECT_NE(line.find(std::string("listening on ") + c.address + " without TLS"), std::string::npos) << line;
        }
    }
    // And a real start on loopback says nothing of it.
    VordadProcess server;
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(server.LogText().find("without TLS"), std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
}

bool Verifies(const std::string& cert, const std::string& check) {
    // The certificate serves as its own CA, so trust is given and the result turns on the host or
    // address check. A command that fails for another reason is false too, which is why refusals
    // are tested beside checks that pass on the same certificate.
    return RunCommand("openssl verify -CAfile " + cert + " " + check + " " + cert + " >/dev/null 2>&1").first == 0;
}

TEST(CertCommand, MakesACertificateOpenSslVerifiesForItsHosts) {
    TestCertificate made;
    ASSERT_TRUE(made.Made()) << made.output;
    EXPECT_TRUE(Verifies(made.cert, "-verify_hostname localhost"));
    EXPECT_TRUE(Verifies(made.cert, "-verify_ip 127.0.0.1"));
    EXPECT_FALSE(Verifies(made.cert, "-verify_hostname example.com"));
    EXPECT_FALSE(Verifies(made.cert, "-verify_ip 10.0.0.1"));
    struct stat st = {};
    ASSERT_EQ(stat(made.key.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. What remains must let the owner
    // read and write and give nobody else access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto key = RunCommand("openssl pkey -in " + made.key + " -noout -text 2>&1");
    EXPECT_EQ(key.first, 0) << key.second;
    EXPECT_EQ(made.output.find("PRIVATE"), std::string::npos) << made.output;

    // Hosts given on the command line replace the default ones: localhost, accepted above, must
    // fail for this certificate.
    TestCertificate named("--host db.example.test --host 10.1.2.3 --host ::1 --days 2");
    ASSERT_TRUE(named.Made()) << named.output;
    EXPECT_TRUE(Verifies(named.cert, "-verify_hostname db.example.test"));
    EXPECT_TRUE(Verifies(named.cert, "-verify_ip 10.1.2.3"));
    EXPECT_TRUE(Verifies(named.cert, "-verify_ip ::1"));
    EXPECT_FALSE(Verifies(named.cert, "-verify_hostname localhost"));
    // -checkend succeeds when the certificate is still valid after that many seconds. Two days are
    // 172800 seconds, so 86400 must pass and 259200 must fail, which holds --days between one and
    // three days.
    EXPECT_TRUE(RunCommand("openssl x509 -in " + named.cert + " -noout -checkend 86400 >/dev/null").first == 0);
    EXPECT_FALSE(RunCommand("openssl x509 -in " + named.cert + " -noout -checkend 259200 >/dev/null").first == 0);
}

TEST(CertCommand, KeepsAnExistingKeyUnlessForcedAndRefusesBadArguments) {
    TestCertificate first;
    ASSERT_TRUE(first.Made()) << first.output;
    // Both files are read before the second run, so that a refusal can be shown to have left them
    // byte for byte as they were.
    std::string key = ReadFile(first.key), cert = ReadFile(first.cert);
    std::string again = std::string(VORDO_VORDAD_PATH) + " cert --cert " + first.cert + " --key " + first.key;
    auto kept = RunCommand(again + " 2>&1");
    EXPECT_NE(kept.first, 0);
    EXPECT_NE(kept.second.find("exists already"), std::string::npos) << kept.second;
    EXPECT_EQ(ReadFile(first.key), key);
    EXPECT_EQ(ReadFile(first.cert), cert);
    auto forced = RunCommand(again + " --force 2>&1");
    EXPECT_EQ(forced.first, 0) << forced.second;
    EXPECT_NE(ReadFile(first.key), key);
    struct stat st = {};
    // The mode is checked again because replacing an existing file is a different path from
    // creating a new one.
    ASSERT_EQ(stat(first.key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TempDir dir;
    // Half a pair, a host with a comma that would begin a second name in a list of alternative
    // names, day counts of zero and of no number, one path for both files, an unknown option, and
    // a key directory that does not exist.
    const std::string kRefused[] = {
        "--key " + dir.File("k"),
        "--cert " + dir.File("c"),
        "--cert " + dir.File("c") + " --key " + dir.File("k") + " --host 'a,DNS:evil'",
        "--cert " + dir.File("c") + " --key " + dir.File("k") + " --days 0",
        "--cert " + dir.File("c") + " --key " + dir.File("k") + " --days x",
        "--cert " + dir.File("c") + " --key " + dir.File("c"),
        "--cert " + dir.File("c") + " --key " + dir.File("k") + " --bogus",
        "--cert " + dir.File("c") + " --key " + dir.File("no/such/dir/k"),
    };
    for (const std::string& args : kRefused) {
        auto run = RunCommand(std::string(VORDO_VORDAD_PATH) + " cert " + args + " 2>&1");
        EXPECT_NE(run.first, 0) << args;
        // Neither file may be left behind, even in the last case, where the certificate's own path
        // is writable and only the key's is not. The directory is shared, so a leftover would fail
        // the later cases as well.
        EXPECT_FALSE(FileExists(dir.File("k"))) << args;
        EXPECT_FALSE(FileExists(dir.File("c"))) << args;
    }
}

}  // namespace
}  // namespace vtest
