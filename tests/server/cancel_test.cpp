// The cancel key and the cancel connection, and the query timeout option,
// through the protocol: each session's key is its own, only the key of the
// session running the statement interrupts it, wrong keys and a flood of
// them change nothing and leave no thread behind.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/fixture.h"
#include "wire/extensions.h"

namespace {

using vtest::TestClient;

std::string Counting(long upTo) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(upTo) +
           ") SELECT COUNT(*) FROM c";
}

// A connected session and what its connect reply said.
struct Keyed {
    TestClient client;
    std::string shownVersion;
    std::string key;
    vordo::Extensions named;
};

bool Connect(Keyed& s, int port) {
    if (!s.client.Open(port) || s.client.Login() != 0)
        return false;
    vordo::ConnectRequest connect;
    vtest::SetText(connect.dataSource()->value, "demo");
    vtest::SetText(connect.userName()->value, "tester");
    vtest::SetText(connect.password()->value, "secret");
    if (s.client.Exchange(connect) != 0)
        return false;
    const vordo::String& version = connect.versionElement()->value;
    char key[vordo::kCancelKeyDigits + 1];
    uint32_t shown = vordo::ReadServerVersion(version.Text(), version.Length(), s.named, &key);
    s.shownVersion.assign(version.Text(), shown);
    s.key = key;
    return true;
}

// One cancel connection: its reply's return code (-1000: none came), and
// whether the server closed it afterwards.
int SendCancel(int port, const std::string& key, uint32_t statementId, bool* closed = nullptr) {
    TestClient c;
    if (!c.Open(port) || c.Login() != 0)
        return -1000;
    vordo::CancelRequest request;
    request.statementId()->value = statementId;
    vtest::SetText(request.password()->value, key);
    int rc = c.Exchange(request);
    bool ended = c.ReadUntilClosed();
    if (closed)
        *closed = ended;
    return rc;
}

// What the log says the last cancel request for statement id did.
std::string CancelOutcome(const vtest::VordadProcess& server, uint32_t id) {
    std::string log = server.LogText();
    std::string line = "cancel request for statement " + std::to_string(id) + " of session ";
    size_t at = log.rfind(line);
    if (at == std::string::npos)
        return "no line: " + log;
    size_t end = log.find('\n', at);
    size_t outcome = log.find(": ", at + line.size());
    return outcome < end ? log.substr(outcome + 2, end - outcome - 2) : log.substr(at, end - at);
}

class Cancel : public vtest::ServerFixture {
protected:
    // Runs the count on the session's new statement in a thread, and
    // returns once vordad is computing it; the return code and the record
    // land in rc and record.
    std::thread RunCount(Keyed& s, uint32_t& id, long upTo, int& rc, vtest::ServerRecord& record) {
        id = s.client.AllocStatement();
        double idle = server_->CpuSeconds();
        std::thread t([&s, id, upTo, &rc, &record] {
            rc = s.client.ExecDirect(id, Counting(upTo));
            if (rc != 0)
                record = s.client.Error(id);
        });
        EXPECT_TRUE(server_->WaitForCpu(idle)) << "the count does not run";
        return t;
    }
};

TEST_F(Cancel, EverySessionHasAKeyOfItsOwnThatIsNeitherShownNorLogged) {
    std::set<std::string> keys;
    for (int i = 0; i < 8; ++i) {
        Keyed s;
        ASSERT_TRUE(Connect(s, server_->Port()));
        EXPECT_EQ(s.key.size(), vordo::kCancelKeyDigits);
        EXPECT_EQ(s.named.cancel, 1);
        EXPECT_EQ(s.named.queryTimeout, 1);
        EXPECT_EQ(s.shownVersion.find("vordo-"), std::string::npos) << s.shownVersion;
        EXPECT_EQ(s.shownVersion.find(s.key), std::string::npos);
        EXPECT_TRUE(keys.insert(s.key).second) << "a key came twice";
        EXPECT_EQ(server_->LogText().find(s.key), std::string::npos) << "the key is in the log";
    }
}

// Only the running session's own key stops its statement; another
// session's key is taken (it is a key) and stops nothing of this one.
TEST_F(Cancel, OnlyTheSessionsOwnKeyInterruptsItsRunningStatement) {
    Keyed running, bystander;
    ASSERT_TRUE(Connect(running, server_->Port()));
    ASSERT_TRUE(Connect(bystander, server_->Port()));

    uint32_t id = 0;
    int rc = -2;
    vtest::ServerRecord record;
    std::thread t = RunCount(running, id, 3000000, rc, record);
    bool closed = false;
    EXPECT_EQ(SendCancel(server_->Port(), bystander.key, id, &closed), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(CancelOutcome(*server_, id), "not running, nothing interrupted");
    EXPECT_EQ(SendCancel(server_->Port(), bystander.key, 0), 0);
    t.join();
    EXPECT_EQ(rc, 0) << record.sqlstate << " " << record.text;

    // The right key for another statement than the running one: nothing.
    t = RunCount(running, id, 3000000, rc, record);
    EXPECT_EQ(SendCancel(server_->Port(), running.key, id + 1000), 0);
    t.join();
    EXPECT_EQ(rc, 0) << record.sqlstate << " " << record.text;
    EXPECT_EQ(CancelOutcome(*server_, id + 1000), "not running, nothing interrupted");

    // Its own key, for its statement: canceled, and the session goes on.
    auto started = std::chrono::steady_clock::now();
    t = RunCount(running, id, 500000000, rc, record);
    EXPECT_EQ(SendCancel(server_->Port(), running.key, id), 0);
    t.join();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(record.sqlstate, "S1008") << record.text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    uint32_t next = running.client.AllocStatement();
    EXPECT_EQ(running.client.ExecDirect(next, Counting(10)), 0) << running.client.Error(next).text;
    EXPECT_EQ(CancelOutcome(*server_, id), "interrupted");
}

// Whatever comes instead of a key is refused, the connection closed, and
// the running statement runs on.
TEST_F(Cancel, WrongKeysAreRefusedAndStopNothing) {
    Keyed running;
    ASSERT_TRUE(Connect(running, server_->Port()));
    std::string upper = running.key;
    for (char& c : upper)
        c = static_cast<char>(toupper(c));
    std::string flipped = running.key;
    flipped[31] = flipped[31] == '0' ? '1' : '0';
    const std::string wrong[] = {
        "",
        running.key.substr(0, 31),
        running.key + "0",
        flipped,
        upper == running.key ? flipped : upper,
        std::string(32, 'z'),
        std::string(32, '0'),
    };
    uint32_t id = 0;
    int rc = -2;
    vtest::ServerRecord record;
    std::thread t = RunCount(running, id, 3000000, rc, record);
    for (const std::string& key : wrong) {
        bool closed = false;
        EXPECT_EQ(SendCancel(server_->Port(), key, id, &closed), -1) << "key '" << key << "'";
        EXPECT_TRUE(closed) << "key '" << key << "'";
    }
    t.join();
    EXPECT_EQ(rc, 0) << record.sqlstate << " " << record.text;
}

// A cancel request on a session that connected is refused and ends it:
// the key works only on a connection of its own.
TEST_F(Cancel, ACancelRequestAfterTheConnectEndsTheSession) {
    Keyed s;
    ASSERT_TRUE(Connect(s, server_->Port()));
    vordo::CancelRequest request;
    vtest::SetText(request.password()->value, s.key);
    EXPECT_EQ(s.client.Exchange(request), -1);
    EXPECT_TRUE(s.client.ReadUntilClosed());
}

// A bounded flood of wrong keys from several threads: every one refused,
// vordad still serving, its threads back to what they were, and its log
// holding no line per guess.
TEST_F(Cancel, AFloodOfWrongKeysLeavesTheServerAsItWas) {
    Exec("CREATE TABLE t (a INTEGER)");
    long threadsBefore = server_->StatusField("Threads");
    ASSERT_GT(threadsBefore, 0);
    constexpr int kSenders = 4, kEach = 100;
    std::vector<int> refused(kSenders, 0);
    std::vector<std::thread> senders;
    auto started = std::chrono::steady_clock::now();
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([this, s, &refused] {
            for (int i = 0; i < kEach; ++i) {
                char key[33];
                snprintf(key, sizeof key, "%08x%08x%016x", s, i, 0x5eed);
                refused[s] += SendCancel(server_->Port(), key, 1) == -1;
            }
        });
    for (std::thread& t : senders)
        t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (int s = 0; s < kSenders; ++s)
        EXPECT_EQ(refused[s], kEach) << "sender " << s;

    uint32_t id = client_.AllocStatement();
    EXPECT_EQ(client_.ExecDirect(id, "SELECT COUNT(*) FROM t"), 0) << client_.Error(id).text;
    // The last cancel sessions are reaped a moment after their peers saw the end.
    long threadsAfter = -1;
    for (int i = 0; i < 400 && threadsAfter != threadsBefore; ++i) {
        threadsAfter = server_->StatusField("Threads");
        if (threadsAfter != threadsBefore)
            poll(nullptr, 0, 10);
    }
    EXPECT_EQ(threadsAfter, threadsBefore);
    std::string log = server_->LogText();
    size_t lines = 0;
    for (size_t at = log.find("cancel request refused"); at != std::string::npos;
         at = log.find("cancel request refused", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, static_cast<size_t>(seconds) + 2) << "one line per guess";
    printf("flood: %d wrong keys in %.2f s, %zu log lines of refusals, threads %ld before and %ld after\n",
           kSenders * kEach, seconds, lines, threadsBefore, threadsAfter);
}

// The timeout option: per statement and as the session's default for
// statements allocated later; 0 takes the limit away.
TEST_F(Cancel, TheQueryTimeoutOptionEndsAStatementThatRunsPastIt) {
    auto timeout = [this](uint32_t id, uint32_t seconds) {
        vordo::QueryTimeoutRequest request;
        request.statementId()->value = id;
        request.queryTimeout()->value = seconds;
        return client_.Exchange(request);
    };
    uint32_t id = client_.AllocStatement();
    ASSERT_EQ(timeout(id, 1), 0);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client_.ExecDirect(id, Counting(500000000)), -1);
    vtest::ServerRecord record = client_.Error(id);
    EXPECT_EQ(record.sqlstate, "S1T00") << record.text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(client_.ExecDirect(id, Counting(10)), 0) << "a short one still runs";

    ASSERT_EQ(timeout(0, 1), 0);
    uint32_t later = client_.AllocStatement();
    EXPECT_EQ(client_.ExecDirect(later, Counting(500000000)), -1);
    EXPECT_EQ(client_.Error(later).sqlstate, "S1T00");
    ASSERT_EQ(timeout(later, 0), 0);
    EXPECT_EQ(client_.ExecDirect(later, Counting(3000000)), 0) << client_.Error(later).text;
    EXPECT_EQ(timeout(999, 1), -1) << "no such statement";
}

}  // namespace
