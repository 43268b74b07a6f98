// Crowds and stragglers: a thousand sessions open at once, clients that
// trickle one byte a second, clients that vanish in the middle of a query
// or of a result. The server stays up, a bystander keeps getting right
// answers, memory stays bounded, and every session ends with a log line.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/fixture.h"

namespace vtest {
namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Crowd : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override { return {"--max-sessions", "1100"}; }

    void SetUp() override {
        ServerFixture::SetUp();
        Exec("CREATE TABLE n (a INTEGER)");
        Exec("INSERT INTO n VALUES (1), (2), (3)");
    }

    // The bystander's query comes back right.
    void ExpectBystanderAnswers() {
        uint32_t id = client_.AllocStatement();
        ASSERT_NE(id, 0u);
        ASSERT_EQ(client_.ExecDirect(id, "SELECT a FROM n WHERE a = 2"), 0) << client_.Error(id).text;
        vordo::FetchRequest fetch;
        fetch.statementId()->value = id;
        fetch.columnNumberVector()->SetCount(1);
        fetch.columnNumberVector()->SetAt(1, 0);
        ASSERT_EQ(client_.Exchange(fetch), 0);
        ASSERT_EQ(fetch.fetchDataSet()->List().Count(), 1u);
        auto* value = fetch.fetchDataSet()->List().Head();
        std::string bytes(reinterpret_cast<const char*>(value->Data()), value->Length());
        EXPECT_EQ(ToHex(bytes), ToHex(LE32(2)));
        EXPECT_EQ(client_.FreeStatement(id, 1), 0);
    }

    // Waits until the log shows n sessions ended with the line marker.
    bool WaitForEnded(size_t n, const char* marker = ": ended") {
        for (int i = 0; i < 6000; ++i) {  // the log is polled, a bounded number of times
            if (Count(server_->LogText(), marker) >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(Crowd, AThousandSessionsAtOnce) {
    constexpr int kClients = 1000;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 2 * kClients + 64) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 2 * kClients + 64);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < kClients + 64)
        GTEST_SKIP() << "too few file descriptors";
    long before = server_->PeakMemoryKb();
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clients.back()->Start(server_->Port())) << "client " << i;
    }
    ExpectBystanderAnswers();
    // Each session answers while all are open.
    for (int i = 0; i < kClients; i += 97) {
        uint32_t id = clients[i]->AllocStatement();
        EXPECT_NE(id, 0u) << "client " << i;
    }
    long peak = server_->PeakMemoryKb();
    clients.clear();
    EXPECT_TRUE(WaitForEnded(kClients)) << Count(server_->LogText(), ": ended") << " sessions ended";
    ExpectBystanderAnswers();
    printf("1000 sessions: server peak memory %ld KiB (%ld KiB before)\n", peak, before);
    EXPECT_LT(peak - before, 1024L * 1024) << "more than 1 GiB for 1000 idle sessions";
}

TEST_F(Crowd, ClientsTricklingOneByteASecond) {
    constexpr int kSlow = 4;
    constexpr int kBytes = 3;
    std::vector<std::unique_ptr<TestClient>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(slow.back()->Open(server_->Port()));
    }
    // One byte of the login block a second from each; between the bytes the
    // bystander is served as usual.
    for (int b = 0; b < kBytes; ++b) {
        for (auto& c : slow)
            ASSERT_TRUE(c->SendRaw(b == 0 ? "L" : "\0", 1));
        ExpectBystanderAnswers();
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the trickle's pace
    }
    for (auto& c : slow)
        c->ShutdownWrite();
    for (auto& c : slow)
        EXPECT_TRUE(c->ReadUntilClosed());
    EXPECT_TRUE(WaitForEnded(kSlow, ": no login block: ")) << server_->LogText();
    ExpectBystanderAnswers();
}

TEST_F(Crowd, ClientsVanishingInTheMiddle) {
    Exec("CREATE TABLE big (a INTEGER)");
    Exec(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000) "
        "INSERT INTO big SELECT x FROM c");
    constexpr int kVanishing = 20;
    for (int i = 0; i < kVanishing; ++i) {
        TestClient c;
        ASSERT_TRUE(c.Start(server_->Port()));
        uint32_t id = c.AllocStatement();
        if (i % 2 == 0) {
            // Gone with the query still running: only the request was sent.
            vordo::ExecDirectRequest run;
            run.statementId()->value = id;
            SetText(run.statement()->value, "SELECT COUNT(*) FROM big x, big y WHERE x.a < y.a");
            int status = 0;
            ASSERT_TRUE(run.EncodeRequest(status));
            ASSERT_TRUE(c.SendRaw(run.Frame(), run.FrameSize()));
        } else {
            // Gone in the middle of a result set, its cursor open.
            ASSERT_EQ(c.ExecDirect(id, "SELECT a FROM big ORDER BY a"), 0);
            vordo::FetchRequest fetch;
            fetch.statementId()->value = id;
            fetch.columnNumberVector()->SetCount(1);
            fetch.columnNumberVector()->SetAt(1, 0);
            ASSERT_EQ(c.Exchange(fetch), 0);
        }
        c.Close();
        ExpectBystanderAnswers();
    }
    EXPECT_TRUE(WaitForEnded(kVanishing)) << server_->LogText();
    ExpectBystanderAnswers();
}

}  // namespace
}  // namespace vtest
