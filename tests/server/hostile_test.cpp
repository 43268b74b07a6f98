// Hostile and broken clients: the offending session ends with a log line;
// the server and the other sessions carry on.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "client/fixture.h"

namespace vtest {
namespace {

struct HostileCase {
    const char* name;
    bool login;  // log in first (login block and connect request)
    std::function<void(TestClient&)> attack;
    const char* logLine;
};

std::string Header(uint32_t length, uint16_t code) { return LE32(length) + LE16(code); }

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(random() & 0xff);
    return s;
}

void Send(TestClient& c, const std::string& bytes) { ASSERT_TRUE(c.SendRaw(bytes.data(), bytes.size())); }

const HostileCase kCases[] = {
    {"RandomLoginBlock", false, [](TestClient& c) { Send(c, RandomBytes(80, 1)); }, "malformed login block"},
    {"HttpRequest", false, [](TestClient& c) { Send(c, "GET / HTTP/1.0\r\n\r\n" + std::string(62, '\0')); },
     "malformed login block"},
    {"HugeFrameLength", true, [](TestClient& c) { Send(c, Header(0xFFFFFFF0u, 10)); }, "exceeds the limit"},
    {"UnknownCode", true, [](TestClient& c) { Send(c, Header(0, 99)); }, "unknown request code 99"},
    {"DroppedInMidFrame", true, [](TestClient& c) { Send(c, Header(100, 10) + std::string(10, 'x')); },
     "dropped in the middle of a frame"},
    {"DroppedInMidHeader", true, [](TestClient& c) { Send(c, Header(100, 10).substr(0, 3)); },
     "dropped in the middle of a frame"},
    // A prepare request whose statement element claims more than the frame.
    {"ElementBeyondTheFrame", true, [](TestClient& c) { Send(c, Header(8, 23) + LE32(1) + LE16(500) + "ab"); },
     "is malformed"},
    {"TruncatedStatementId", true, [](TestClient& c) { Send(c, Header(2, 13) + LE16(1)); }, "is malformed"},
    {"RandomFrames", true,
     [](TestClient& c) {
         // Random bytes after a valid login: whatever they decode as, the
         // session ends once the client stops sending.
         Send(c, RandomBytes(4096, 7));
     },
     "ended"},
};

class Hostile : public ServerFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(Hostile, OnlyTheOffendingSessionEnds) {
    const HostileCase& c = GetParam();
    // A bystander in the middle of a result set.
    Exec("CREATE TABLE n (a INTEGER)");
    Exec("INSERT INTO n VALUES (1), (2), (3)");
    uint32_t id = client_.AllocStatement();
    ASSERT_EQ(client_.ExecDirect(id, "SELECT a FROM n ORDER BY a"), 0);
    vordo::FetchRequest fetch;
    fetch.statementId()->value = id;
    fetch.columnNumberVector()->SetCount(1);
    fetch.columnNumberVector()->SetAt(1, 0);
    ASSERT_EQ(client_.Exchange(fetch), 0);

    TestClient attacker;
    if (c.login) {
        ASSERT_TRUE(attacker.Start(server_->Port()));
    } else {
        ASSERT_TRUE(attacker.Open(server_->Port()));
    }
    c.attack(attacker);
    attacker.ShutdownWrite();  // what was sent is all there is
    std::string rest;
    EXPECT_TRUE(attacker.ReadUntilClosed(&rest));
    EXPECT_TRUE(server_->WaitForLog(c.logLine)) << server_->LogText();

    // The bystander carries on with its cursor and with new work.
    ASSERT_EQ(client_.Exchange(fetch), 0);
    ASSERT_EQ(fetch.fetchDataSet()->List().Count(), 1u);
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<const char*>(fetch.fetchDataSet()->List().Head()->Data()), 4)),
              ToHex(LE32(2)));
    Exec("INSERT INTO n VALUES (4)");
    // And new sessions are served.
    TestClient next;
    EXPECT_TRUE(next.Start(server_->Port()));
}

INSTANTIATE_TEST_SUITE_P(Clients, Hostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

class SmallFrames : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override { return {"--max-frame", "1024"}; }
};

TEST_F(SmallFrames, TheFrameLimitIsASetting) {
    uint32_t id = client_.AllocStatement();
    EXPECT_EQ(client_.ExecDirect(id, "SELECT '" + std::string(900, 'a') + "'"), 0);
    TestClient big;
    ASSERT_TRUE(big.Start(server_->Port()));
    vordo::ExecDirectRequest run;
    run.statementId()->value = big.AllocStatement();
    SetText(run.statement()->value, "SELECT '" + std::string(2000, 'a') + "'");
    EXPECT_EQ(big.Exchange(run), -1000);
    EXPECT_TRUE(server_->WaitForLog("exceeds the limit of 1024 bytes"));
}

class FullServer : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override { return {"--max-sessions", "1"}; }
};

TEST_F(FullServer, SessionsOverTheLimitAreRefusedAtLogin) {
    TestClient extra;
    ASSERT_TRUE(extra.Open(server_->Port()));
    EXPECT_EQ(extra.Login(), 2);
    EXPECT_TRUE(extra.ReadUntilClosed());
    EXPECT_TRUE(server_->WaitForLog("too many sessions"));
}

class IdleLimit : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override { return {"--idle-timeout", "1"}; }
};

TEST_F(IdleLimit, ASilentSessionIsEnded) {
    // The fixture's client stays silent after its connect request.
    EXPECT_TRUE(client_.ReadUntilClosed());
    EXPECT_TRUE(server_->WaitForLog("idle for too long"));
}

}  // namespace
}  // namespace vtest
