/*
 * Drives ClibConnection directly, below the ODBC calls, against a loopback peer that follows a
 * script. The tests go from resolving host and service, through connecting, to exact reads and
 * writes, and then to the ways a connection ends. Failures are judged by three signs: the boolean
 * result, the lines in the trace log and the message boxes collected by the fixture. A test
 * scripts the peer's answer before it sends the request that triggers it, and starts the trace
 * before the step whose lines it looks for. The last test needs a process of its own, because the
 * setting it checks is read once per process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "peer/peer_fixture.h"
#include "peer/scripted_peer.h"
#include "transport/clib_connection.h"

using namespace vordo;
using vpeer::ScriptedPeer;

namespace {

// For tests that create their own transport, as opposed to Connected, which supplies an open one.
class Transport : public vpeer::PeerTest {};

// Resolution failures: the trace line and the box, and no connection made.
struct ResolveCase {
    const char* what;
    const char* server;
    const char* service;
    // Holds the trace text without its "N0: " prefix and line end, which the test adds, so a match
    // has to cover the whole line.
    const char* line;
    const char* box;
};

class Resolution : public vpeer::PeerTest, public testing::WithParamInterface<ResolveCase> {};

// A failed resolution must leave the transport closed, write its trace line and show exactly one
// box. The service cases use a valid address and the address cases a valid port, so each reaches
// the check it is meant for.
TEST_P(Resolution, FailsWithTheTraceLineAndTheBox) {
    const ResolveCase& c = GetParam();
    StartTrace("N2");
    ClibConnection transport;
    EXPECT_FALSE(transport.InitiateConnection(c.server, c.service)) << c.what;
    EXPECT_FALSE(transport.IsOpen());
    EXPECT_TRUE(Logged(std::string("N0: ") + c.line + "\n")) << c.what << "\n" << Log();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_EQ(boxes[0].caption, "VORDODBC");
    EXPECT_EQ(boxes[0].text, c.box);
    // A digit first means no lookup is made at all.
    if (c.server[0] >= '0' && c.server[0] <= '9') {
        // Each server in the cases below starts with a digit, so this check runs for all of them.
        // 1nosuchhost is thus rejected as a malformed address and never tried as a name.
        EXPECT_FALSE(Logged("gethostbyname() failed.")) << c.what;
    }
}

// Port numbers are taken modulo 65536, so 65536 becomes 0 and is invalid, while the message still
// quotes the text as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolution,
    testing::Values(ResolveCase{"port 0", "127.0.0.1", "0", "0: Invalid port number.", "0: Invalid port number."},
                    ResolveCase{"port 65536 is 0", "127.0.0.1", "65536", "65536: Invalid port number.",
                                "65536: Invalid port number."},
                    ResolveCase{"unknown service", "127.0.0.1", "no-such-vordo-service", "getservbyname() failed.",
                                "Unable to resolve service name:\nService no-such-vordo-service/tcp not found in "
                                "your SERVICES file."},
                    ResolveCase{"digit first but no dotted address", "1nosuchhost", "5432",
                                "1nosuchhost: Invalid host address.", "1nosuchhost: Invalid host address."},
                    ResolveCase{"five parts", "127.0.0.1.5", "5432", "127.0.0.1.5: Invalid host address.",
                                "127.0.0.1.5: Invalid host address."}));

TEST_F(Transport, RefusedConnectShowsTheSocketError) {
    // Nothing should be listening on a free port, so the connect is refused at once instead of
    // timing out.
    int port = vtest::FreeLoopbackPort();
    std::string service = std::to_string(port);
    StartTrace("N2");
    ClibConnection transport;
    EXPECT_FALSE(transport.InitiateConnection("127.0.0.1", service.c_str()));
    EXPECT_TRUE(Logged("N0: connect() failed.\n"));
    // Socket errors are reported with Winsock numbers, here 10061 for a refused connection, not
    // with the platform's own errno values.
    EXPECT_TRUE(Logged("N0:  errno 10061: [10061] Connection refused\n")) << Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to connect to host.\nHost 127.0.0.1, Service " + service +
                                 "\nerrno 10061: [10061] Connection refused");
}

struct ServiceCase {
    const char* what;
    // A function rather than a fixed string, because the port is known only once the peer is
    // running.
    std::string (*service)(int port);
};

class Services : public vpeer::PeerTest, public testing::WithParamInterface<ServiceCase> {};

// A service that starts with digits is used as a number without asking getservbyname. With the
// peer on port 40000, "40000x" stops at the x and "105536" is 40000 + 65536, so both reach port
// 40000.
TEST_P(Services, NumbersConnectWithoutALookup) {
    ScriptedPeer peer;
    peer.WithoutLogin();
    std::string service = GetParam().service(peer.Port());
    StartTrace("N2");
    ClibConnection transport;
    ASSERT_TRUE(transport.InitiateConnection("127.0.0.1", service.c_str())) << GetParam().what << "\n" << Log();
    EXPECT_TRUE(transport.IsOpen());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Logged("getservbyname"));
    EXPECT_TRUE(Logged("N2: ClibConnection::InitiateConnection: server=\"127.0.0.1\", service=\"" + service + "\"\n"));
    EXPECT_TRUE(Logged("N0: Connected to 127.0.0.1 on port ")) << Log();
    transport.ReleaseConnection();
    // The peer must see the connection end, which shows that the release closed the socket and did
    // not merely mark the transport as closed.
    EXPECT_TRUE(peer.WaitForClientEnd(1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Services,
    testing::Values(ServiceCase{"plain number", [](int port) { return std::to_string(port); }},
                    ServiceCase{"leading digits only", [](int port) { return std::to_string(port) + "x"; }},
                    ServiceCase{"modulo 65536", [](int port) { return std::to_string(port + 65536); }}));

// A first character that is not a digit sends the server text to the name lookup, the path that
// the numeric cases avoid.
TEST_F(Transport, HostNamesAreLookedUp) {
    ScriptedPeer peer;
    peer.WithoutLogin();
    ClibConnection transport;
    EXPECT_TRUE(transport.InitiateConnection("localhost", peer.Service().c_str()));
    EXPECT_TRUE(boxes.empty());
}

// A connected transport to a peer that reads requests without a login.
class Connected : public vpeer::PeerTest {
protected:
    // The peer is told to skip the login before the connect, so that it takes the first bytes it
    // receives as a request frame.
    void SetUp() override {
        vpeer::PeerTest::SetUp();
        peer.WithoutLogin();
        ASSERT_TRUE(transport.InitiateConnection("127.0.0.1", peer.Service().c_str()));
    }
    // A six-byte request frame the peer records and answers.
    bool SendRequest() {
        // Length 0 and code 8: a header with no arguments is a complete request.
        static const uint8_t frame[6] = {0, 0, 0, 0, 8, 0};
        return transport.Write(frame, sizeof frame);
    }

    // Declared before the transport, so it is destroyed after it and the transport never outlives
    // its peer.
    ScriptedPeer peer;
    ClibConnection transport;
};

// One six-byte reply is fetched as 4 and then 2 bytes. Each read has to return exactly what was
// asked for and leave the rest for the next. Level N3 is needed here because the test looks for
// the byte dumps.
TEST_F(Connected, ExactReadsAndWritesWithTheirDumps) {
    peer.Then(vpeer::Send(vpeer::FromHex("02 00 00 00 00 00")));
    StartTrace("N3");
    ASSERT_TRUE(SendRequest());
    uint8_t reply[6];
    ASSERT_TRUE(transport.Read(reply, 4));
    ASSERT_TRUE(transport.Read(reply + 4, 2));
    EXPECT_EQ(memcmp(reply, "\x02\0\0\0\0\0", 6), 0);
    EXPECT_TRUE(Logged("ClibConnection::Write()\nbuffer contains 6 bytes of data\n000: 00 00 00 00 08 00"));
    EXPECT_TRUE(Logged("N3: ClibConnection::Read(len=4)\n"));
    EXPECT_TRUE(Logged("ClibConnection::Read()\nbuffer contains 2 bytes of data\n"));
    ASSERT_TRUE(peer.WaitForFrames(1));
    EXPECT_EQ(vpeer::ToHex(peer.Frames()[0].bytes), "00 00 00 00 08 00");
    // Zero bytes are no read at all: nothing blocks, nothing is reported.
    EXPECT_TRUE(transport.Read(reply, 0));
}

// What one receive brings beyond a read is kept for the next reads, in
// order, up to a frame larger than the kept bytes.
TEST_F(Connected, BytesArrivingTogetherAreReadInTurn) {
    std::string large(3000, '\0');
    // As 7 is odd, the pattern repeats only after 256 bytes, so lost, doubled or swapped bytes
    // would show up in the comparison.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);
    std::string first = vpeer::FromHex("02 00 00 00 00 00"), second = vpeer::FromHex("02 00 00 00 64 00");
    peer.Then(vpeer::Send(first + second + large));
    ASSERT_TRUE(SendRequest());
    std::string got;
    // The reads follow the way replies are taken apart, four bytes and then two for each small
    // one. The last two, 4 + 2996, cover the 3000 large bytes, making 3012 in all.
    for (size_t length : {4u, 2u, 4u, 2u, 4u, 2996u}) {
        std::string part(length, '\0');
        ASSERT_TRUE(transport.Read(part.data(), static_cast<uint32_t>(length))) << got.size();
        got += part;
    }
    EXPECT_EQ(got, first + second + large);
}

// Five of the ten bytes arrive before the stream ends. An end in the middle of a read is logged as
// a truncation, whereas an end before its first byte is logged as EOF. Neither shows a box.
TEST_F(Connected, HalfAReplyIsATruncationWithoutABox) {
    peer.Then(vpeer::Partial(vpeer::FromHex("0A 00 00 00 00 00 07 00 00 00"), 5));
    StartTrace("N2");
    ASSERT_TRUE(SendRequest());
    uint8_t reply[10];
    EXPECT_FALSE(transport.Read(reply, sizeof reply));
    EXPECT_TRUE(Logged("N0: recv() failed: Truncation.\n")) << Log();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Connected, EndOfStreamBeforeAnyByteHasNoBox) {
    peer.Then(vpeer::Close());
    StartTrace("N2");
    ASSERT_TRUE(SendRequest());
    uint8_t reply[4];
    EXPECT_FALSE(transport.Read(reply, sizeof reply));
    EXPECT_TRUE(Logged("N0: recv() returned EOF.\n"));
    EXPECT_TRUE(boxes.empty());
}

// Only the first failure may show a box. Later sends and reads on the same transport still return
// false, but quietly, so the user is not shown one message after another for a single lost
// connection.
TEST_F(Connected, AResetShowsOneBoxAndLaterFailuresNone) {
    peer.Then(vpeer::Reset());
    StartTrace("N2");
    ASSERT_TRUE(SendRequest());
    uint8_t reply[4];
    EXPECT_FALSE(transport.Read(reply, sizeof reply));
    EXPECT_TRUE(Logged("N0: recv() failed.\nN0:  errno 10054: [10054] Connection reset by peer\n") ||
                Logged("recv() failed."))
        << Log();
    ASSERT_EQ(boxes.size(), 1u) << Log();
    EXPECT_EQ(boxes[0].text, "Receive failed.\nerrno 10054: [10054] Connection reset by peer");
    EXPECT_EQ(transport.State(), 2);
    // A peer that has gone: sends fail (never with SIGPIPE), reads fail, and
    // no further box appears.
    bool failed = false;
    // A send can succeed as long as the local socket accepts the bytes, so the test repeats it
    // until one fails, with 100 tries as the limit.
    for (int i = 0; i < 100 && !failed; ++i)
        failed = !SendRequest();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(transport.Read(reply, sizeof reply));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Connected, SendingToAClosedPeerFailsWithoutSigpipe) {
    peer.Then(vpeer::Close());
    ASSERT_TRUE(SendRequest());
    // Without this wait the sends could run while the peer still had the connection open.
    ASSERT_TRUE(peer.WaitForClientEnd(1));
    StartTrace("N2");
    bool failed = false;
    // The first send after the peer's close may still succeed, since the reset comes back only in
    // answer to it. By default SIGPIPE would end the process here, so the failure has to arrive as
    // a return value.
    for (int i = 0; i < 100 && !failed; ++i)
        failed = !SendRequest();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(Logged("N0: send() failed.\n")) << Log();
    EXPECT_TRUE(Logged("errno 10054: [10054] Connection reset by peer")) << Log();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Send failed.\nerrno 10054: [10054] Connection reset by peer");
}

// The two ways to end a connection look different to the peer: ReleaseConnection gives an orderly
// end, while destroying a transport that is still open resets it.
TEST_F(Connected, ReleaseClosesInOrderAndTheDestructorResets) {
    transport.ReleaseConnection();
    // Starts as true so that the check passes only if the peer reports an orderly end; for the
    // second transport it is false beforehand for the same reason.
    bool reset = true;
    ASSERT_TRUE(peer.WaitForClientEnd(1, &reset));
    EXPECT_FALSE(reset);

    // Created with new so that the destructor runs at the delete, before the peer is asked how the
    // connection ended.
    auto* second = new ClibConnection;
    ASSERT_TRUE(second->InitiateConnection("127.0.0.1", peer.Service().c_str()));
    delete second;
    ASSERT_TRUE(peer.WaitForClientEnd(2, &reset));
    EXPECT_TRUE(reset);
}

// With no socket at all, a read fails as a bad file number and shows its box, unlike an end of
// stream.
TEST_F(Transport, ReadingAClosedTransportFailsWithABox) {
    ClibConnection transport;
    uint8_t byte;
    EXPECT_FALSE(transport.Read(&byte, 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Receive failed.\nerrno 10009: [10009] Bad file number");
}

TEST_F(Transport, PasswordBytesAreMaskedInTheWriteDump) {
    ScriptedPeer peer;
    peer.WithoutLogin();
    ClibConnection transport;
    ASSERT_TRUE(transport.InitiateConnection("127.0.0.1", peer.Service().c_str()));
    const char frame[] = "\x08\0\0\0\x05\0\x06\0geheim";
    StartTrace("N3");
    // The last two arguments mask 6 bytes from offset 8: four of length, two of code and two of
    // text length come before the password. The size is given as 14 because the array also holds a
    // terminating zero.
    ASSERT_TRUE(transport.Write(frame, 14, 8, 6));
    EXPECT_FALSE(Logged("geheim"));
    EXPECT_TRUE(Logged("|........******  |")) << Log();
    ASSERT_TRUE(peer.WaitForFrames(1));
    // Masking touches only the dump; the peer must still receive the real characters.
    EXPECT_EQ(peer.Frames()[0].Elements(), std::string("\x06\0geheim", 8));
}

// UseKeepAlive is read once per process: in a fresh process, two transports
// read it once.
TEST(KeepAlive, IsReadOncePerProcess) {
    // The threadsafe style starts the test program afresh for the child, so no transport from an
    // earlier test can have read the setting already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto readOnce = [] {
        vtest::TempDir dir;
        vtest::WriteFile(dir.File("vordodbc.ini"), "[Config]\nUseKeepAlive=1\n");
        // Has to be set before the first transport is created, since that is when the file is
        // read.
        setenv("VORDODBC_INI", dir.File("vordodbc.ini").c_str(), 1);
        std::string log = dir.File("t.log");
        TraceSetMode("N2", fopen(log.c_str(), "a"));
        { ClibConnection a; }
        // The changed value must go unnoticed: the log may mention the setting once, with 1, and
        // KeepAlive() must still return 1 after the second transport.
        vtest::WriteFile(dir.File("vordodbc.ini"), "[Config]\nUseKeepAlive=0\n");
        { ClibConnection b; }
        TraceSetMode("", nullptr);
        std::string text = vtest::ReadFile(log);
        const std::string line = " UseKeepAlive = 1\n";
        size_t first = text.find(line);
        return first != std::string::npos && text.find("UseKeepAlive", first + line.size()) == std::string::npos &&
               ClibConnection::KeepAlive() == 1;
    };
    // The child's verdict comes back as its exit code, 0 for success.
    EXPECT_EXIT(std::exit(readOnce() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
