// SQLCancel and SQL_QUERY_TIMEOUT against scripted peers: one that offers
// nothing gets exactly the frames it always got (the cancel waits for the
// running call and closes), one that offers cancel gets the cancel request
// on a connection of its own while the call runs, and one that offers
// query-timeout gets the option before the execution that needs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "base/trace.h"
#include "driver_fixture.h"
#include "query_wire.h"
#include "support/files.h"
#include "support/tls_certificates.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kKey[] = "00112233445566778899aabbccddeeff";
const std::string kOffering =
    std::string("vordad 1.0\nvordo-extensions: cancel/1 query-timeout/1\nvordo-cancel-key: ") + kKey;
// The login block, then the cancel request for statement 3 with the key.
const char kCancelFrame[] =
    "26 00 00 00 34 00 03 00 00 00 20 00 30 30 31 31 32 32 33 33 34 34 35 35 36 36 37 37 38 38 39 39"
    " 61 61 62 62 63 63 64 64 65 65 66 66";

// A gate the peer's answer to the execution waits at, opened by the test
// or by the cancel request's arrival.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
};

class Cancel : public DriverTest {
protected:
    void Connect(const std::string& version, const std::string& keys = std::string()) {
        peer.ServeConnectionsAtOnce();
        peer.Then(Send(ConnectReply(version)));
        ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger", keys), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(3))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    // Frames after the connect and the allocation.
    std::vector<Frame> Later() {
        auto frames = peer.Frames();
        return std::vector<Frame>(frames.begin() + 2, frames.end());
    }

    void ExpectTheRequestOnASecondConnection();

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    Gate gate;
};

// Without the extension SQLCancel waits for the running call, then closes
// the statement: one connection, the execution's frame, then the close.
TEST_F(Cancel, APeerOfferingNothingSeesTheCloseAfterTheRunningCall) {
    Connect("vordad 1.0");
    peer.OnRequest([&](const Frame& f) {
        if (f.code == 10)
            gate.Wait();
        return Send(f.code == 10 ? DescriptionReply(0, {}) : Reply(0));
    });
    SQLRETURN executed = SQL_ERROR;
    std::thread running([&] { executed = SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS); });
    ASSERT_TRUE(peer.WaitForFrames(3));
    std::atomic<bool> returned{false};
    SQLRETURN canceled = SQL_ERROR;
    std::thread canceling([&] {
        canceled = SQLCancel(stmt);
        returned = true;
    });
    // A window in which SQLCancel must not return: its waiting shows nowhere.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned) << "SQLCancel did not wait for the running call";
    gate.Open();
    running.join();
    canceling.join();
    EXPECT_EQ(executed, SQL_SUCCESS);
    EXPECT_EQ(canceled, SQL_SUCCESS);
    auto frames = Later();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].code, 10);
    EXPECT_EQ(ToHex(frames[1].bytes), ToHex(FromHex("06 00 00 00 0F 00 03 00 00 00 00 00")));
    EXPECT_EQ(peer.Connections(), 1);
}

// With it, the cancel request goes on a second connection while the call
// runs, SQLCancel returns without the call's lock, and the interrupted call
// fails with the peer's record; nothing is closed on the first connection.
TEST_F(Cancel, APeerOfferingCancelGetsTheRequestOnASecondConnection) {
    Connect(kOffering);
    ExpectTheRequestOnASecondConnection();
}

// Over TLS the cancel connection has the same settings: its handshake and
// Verify's checks pass, and the peer reads the same frames inside it.
TEST_F(Cancel, OverTlsTheCancelConnectionIsTlsToo) {
    vtest::TempDir dir;
    vtest::WriteFile(dir.File("ca.pem"), vtest::Certificates().ca.certificate);
    peer.UseTls(vtest::ServerContext(vtest::Certificates().leaf));
    Connect(kOffering, "Encrypt = Verify\nTLSCAFile = " + dir.File("ca.pem") + "\n");
    ExpectTheRequestOnASecondConnection();
    EXPECT_EQ(peer.FailedHandshakes(), 0);
}

void Cancel::ExpectTheRequestOnASecondConnection() {
    peer.OnRequest([&](const Frame& f) {
        switch (f.code) {
        case 10: gate.Wait(); return Send(DescriptionReply(-1, {}));
        case 52: gate.Open(); return Send(Reply(0));
        case 9: return Send(ErrorReply("S1008", 0, "the statement was canceled"));
        default: return Close();
        }
    });
    SQLRETURN executed = SQL_SUCCESS;
    std::thread running([&] { executed = SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS); });
    ASSERT_TRUE(peer.WaitForFrames(3));
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    running.join();
    EXPECT_EQ(executed, SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].state, "S1008");
    EXPECT_NE(records[0].message.find("the statement was canceled"), std::string::npos);

    auto frames = Later();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].code, 10);
    EXPECT_EQ(ToHex(frames[1].bytes), ToHex(FromHex(kCancelFrame)));
    EXPECT_EQ(frames[2].code, 9);
    EXPECT_EQ(peer.Connections(), 2);
    EXPECT_EQ(peer.LoginBlock().substr(0, 19), std::string("L\x07 WIN32 iso8859-1\0", 19));
    EXPECT_TRUE(peer.WaitForClientEnd(1)) << "the cancel connection stays open";
}

// With no call running the extension changes nothing: the close request.
TEST_F(Cancel, WithNoCallRunningTheCancelIsAClose) {
    Connect(kOffering);
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    auto frames = Later();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ToHex(frames[0].bytes), ToHex(FromHex("06 00 00 00 0F 00 03 00 00 00 00 00")));
    EXPECT_EQ(peer.Connections(), 1);
}

// The timeout is sent once before the execution that needs it, again only
// when it changes; a peer offering nothing gets no such frame and the
// option answers no limit with 01S02.
class QueryTimeout : public Cancel {
protected:
    void Expect(const std::string& version, bool offered) {
        Connect(version);
        peer.OnRequest([](const Frame& f) { return Send(f.code == 10 ? DescriptionReply(0, {}) : Reply(0)); });
        EXPECT_EQ(SQLSetStmtOption(stmt, SQL_QUERY_TIMEOUT, 7), offered ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
        SQLULEN seconds = 99;
        SQLGetStmtOption(stmt, SQL_QUERY_TIMEOUT, &seconds);
        EXPECT_EQ(seconds, offered ? 7u : 0u);
        EXPECT_EQ(Later().size(), 0u) << "the option is sent with the execution";
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
        SQLSetStmtOption(stmt, SQL_QUERY_TIMEOUT, 0);
        EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
        std::string codes;
        auto frames = Later();
        for (const Frame& f : frames)
            codes += std::to_string(f.code) + " ";
        if (!offered) {
            EXPECT_EQ(codes, "10 15 10 15 10 ");
            return;
        }
        ASSERT_EQ(codes, "53 10 15 10 15 53 10 ");
        EXPECT_EQ(ToHex(frames[0].bytes), ToHex(FromHex("08 00 00 00 35 00 03 00 00 00 07 00 00 00")));
        EXPECT_EQ(ToHex(frames[5].bytes), ToHex(FromHex("08 00 00 00 35 00 03 00 00 00 00 00 00 00")));
    }
};

TEST_F(QueryTimeout, APeerOfferingNothingGetsTheFramesItAlwaysGot) { Expect("vordad 1.0", false); }

TEST_F(QueryTimeout, APeerOfferingItGetsTheOptionBeforeTheExecution) {
    Expect("vordad 1.0\nvordo-extensions: query-timeout/1", true);
}

// The key is a secret: neither the element trace nor the dumps of the
// bytes show it, and the version the application sees holds none of it.
TEST_F(Cancel, TheKeyIsNeitherTracedNorShown) {
    vtest::TempDir traceDir;
    std::string log = traceDir.File("trace.log");
    vordo::TraceSetMode("A2P2N3", fopen(log.c_str(), "a"));
    Connect(kOffering);
    vordo::TraceSetMode("", nullptr);
    std::string traced = vtest::ReadFile(log);
    EXPECT_NE(traced.find("vordo-cancel-key"), std::string::npos) << "the connect reply was not traced";
    const std::string key = kKey;
    for (size_t i = 0; i + 8 <= key.size(); ++i)
        EXPECT_EQ(traced.find(key.substr(i, 8)), std::string::npos) << traced;
    for (const char* bytes : {"30 30 31 31", "61 61 62 62", "63 63 64 64"})
        EXPECT_EQ(traced.find(bytes), std::string::npos) << "the key's bytes are dumped";
    char version[256] = "";
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_DBMS_VER, version, sizeof version, &length), SQL_SUCCESS);
    EXPECT_STREQ(version, "vordad 1.0");
}

}  // namespace
