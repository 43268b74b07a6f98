// The lobby size, the pre-login frame bound and the stop bound, each set
// small on vordad's command line, take effect.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "client/test_client.h"
#include "support/tcp_queues.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

// Two connections fill a lobby of two: the third is closed at once and
// logged; the two are still served, and once they have moved on to their
// sessions the lobby takes a new one.
TEST(LimitOptions, TheLobbyClosesTheConnectionBeyondItsSize) {
    VordadProcess server({"--max-waiting-logins", "2"});
    ASSERT_TRUE(server.Started()) << server.LogText();
    TestClient waiting[2];
    for (TestClient& c : waiting)
        ASSERT_TRUE(c.OpenTcp(server.Port()));
    // The listener takes connections in the order they came.
    TestClient third;
    ASSERT_TRUE(third.OpenTcp(server.Port()));
    EXPECT_TRUE(third.ReadUntilClosed());
    EXPECT_TRUE(server.WaitForLog("session 3: closed at once: 2 connections wait for their login block"))
        << server.LogText();

    for (TestClient& c : waiting) {
        ASSERT_EQ(c.Login(), 0);
        vordo::ConnectRequest connect;
        SetText(connect.dataSource()->value, "demo");
        SetText(connect.userName()->value, "tester");
        EXPECT_EQ(c.Exchange(connect), 0);
    }
    TestClient later;
    EXPECT_TRUE(later.Start(server.Port())) << server.LogText();
    EXPECT_EQ(server.Stop(), 0) << server.LogText();
}

// A connect request whose elements fill the pre-login bound exactly.
void FillConnect(vordo::ConnectRequest& connect, uint32_t elementBytes) {
    SetText(connect.dataSource()->value, "demo");
    SetText(connect.userName()->value, "tester");
    int status = 0;
    ASSERT_TRUE(connect.EncodeRequest(status));
    std::string password(elementBytes - connect.FrameLength(), 'p');
    SetText(connect.password()->value, password);
    ASSERT_TRUE(connect.EncodeRequest(status));
    ASSERT_EQ(connect.FrameLength(), elementBytes);
}

// With a bound of 1024 bytes a connect request of 1024 logs in, one of
// 1025 ends its connection; after the login --max-frame alone applies.
TEST(LimitOptions, TheLoginFrameBoundEndsALargerConnectRequest) {
    VordadProcess server({"--max-login-frame", "1024"});
    ASSERT_TRUE(server.Started()) << server.LogText();

    TestClient fits;
    ASSERT_TRUE(fits.OpenTcp(server.Port()));
    ASSERT_EQ(fits.Login(), 0);
    vordo::ConnectRequest connect;
    FillConnect(connect, 1024);
    ASSERT_EQ(fits.Exchange(connect), 0) << server.LogText();
    uint32_t id = fits.AllocStatement();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(fits.ExecDirect(id, "SELECT '" + std::string(2000, 'x') + "'"), 0);

    TestClient over;
    ASSERT_TRUE(over.OpenTcp(server.Port()));
    ASSERT_EQ(over.Login(), 0);
    vordo::ConnectRequest larger;
    FillConnect(larger, 1025);
    ASSERT_TRUE(over.Send(larger));
    EXPECT_TRUE(over.ReadUntilClosed());
    EXPECT_TRUE(server.WaitForLog("request frame of 1025 bytes exceeds the limit of 1024 bytes before the login"))
        << server.LogText();
    fits.Close();
    EXPECT_EQ(server.Stop(), 0) << server.LogText();
}

// A statement waiting for a lock that this test holds on the database
// file cannot be interrupted: with a stop bound of one second vordad gives
// up on its session, says so and exits with status 1.
TEST(LimitOptions, TheStopBoundGivesUpOnASessionThatDoesNotEnd) {
    VordadProcess server({"--stop-timeout", "1", "--busy-timeout", "3600000"});
    ASSERT_TRUE(server.Started()) << server.LogText();
    TestClient client;
    ASSERT_TRUE(client.Start(server.Port()));
    uint32_t id = client.AllocStatement();
    ASSERT_NE(id, 0u);

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(server.Dir().File("test.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(holder);
    vordo::ExecDirectRequest write;
    write.statementId()->value = id;
    SetText(write.statement()->value, "CREATE TABLE waits(a)");
    ASSERT_TRUE(client.Send(write));
    ASSERT_TRUE(WaitForBytesRead(server.Port())) << "the server has not read the statement";

    kill(server.Pid(), SIGTERM);
    // Waited for half the default bound at most, so that a server waiting
    // for the default rather than the bound set fails here.
    const std::string line = "stopping: a session did not end within 1 seconds (--stop-timeout); exiting without it";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool gaveUp = false;
    while (!gaveUp && std::chrono::steady_clock::now() < until) {
        gaveUp = server.LogText().find(line) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the log is polled: nothing signals a line
    }
    // Without the line the server is stuck: it is killed, not waited for.
    EXPECT_EQ(server.Stop(gaveUp ? SIGTERM : SIGKILL), 1) << server.LogText();
    EXPECT_TRUE(gaveUp) << server.LogText();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

}  // namespace
}  // namespace vtest
