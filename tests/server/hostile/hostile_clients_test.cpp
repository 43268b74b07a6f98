// Clients that attack vordad's availability rather than its parsing: huge
// announcements before and after the login, tricklers, a server out of
// descriptors, statements left running by clients that went, and clients
// that stop reading. Counts and times are bounded; the bounds asserted are
// generous, the figures measured are printed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/test_client.h"
#include "hostile/hostile_support.h"
#include "support/tcp_queues.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

using Clock = std::chrono::steady_clock;

std::string Header(uint32_t length, uint16_t code) { return LE32(length) + LE16(code); }

std::unique_ptr<VordadProcess> StartServer(std::vector<std::string> args = {}) {
    auto server = std::make_unique<VordadProcess>(std::move(args));
    EXPECT_TRUE(server->Started()) << server->LogText();
    return server;
}

// 30 clients announce 60 MiB each: before the login the frame limit is a
// few KiB, after it the buffer grows only with what arrives.
TEST(HostileMemory, HugeAnnouncementsCostNothing) {
    constexpr int kClients = 30;
    constexpr uint32_t k60MiB = 60u * 1024 * 1024;
    auto server = StartServer();
    long before = server->PeakMemoryKb();
    struct Phase {
        const char* name;
        bool connect;       // log in before the announcement
        const char* ended;  // the log line of each session, when it ends
    };
    const Phase kPhases[] = {
        {"before the login", false, "exceeds the limit of 4096 bytes before the login"},
        {"after the login", true, nullptr},
    };
    for (const Phase& phase : kPhases) {
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<TestClient>());
            TestClient& c = *clients.back();
            if (phase.connect) {
                ASSERT_TRUE(c.Start(server->Port()));
            } else {
                ASSERT_TRUE(c.Open(server->Port()));
                ASSERT_EQ(c.Login(), 0);
            }
            // An execution announced at 60 MiB, with its first bytes.
            std::string frame = Header(k60MiB, phase.connect ? 47 : 5) + std::string(1000, 'x');
            ASSERT_TRUE(c.SendRaw(frame.data(), frame.size()));
        }
        if (phase.ended)
            EXPECT_TRUE(WaitForCount(*server, phase.ended, kClients)) << server->LogText();
        else
            EXPECT_TRUE(WaitForBytesRead(server->Port())) << "the server has not read the announcements";
        long peak = server->PeakMemoryKb();
        printf("30 announcements of 60 MiB %s: peak %ld KiB (%ld KiB at the start)\n", phase.name, peak, before);
        EXPECT_LT(peak - before, 64L * 1024) << phase.name;
    }
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

// A request over the server-wide budget is read, dropped and refused with
// its record; the session goes on, and the same request passes later.
TEST(HostileMemory, TheRequestBudgetRefusesWithARecord) {
    auto server = StartServer({"--max-frame", "262144", "--request-memory", "262144"});
    TestClient holder, refused;
    ASSERT_TRUE(holder.Start(server->Port()));
    ASSERT_TRUE(refused.Start(server->Port()));
    std::string text = "SELECT '" + std::string(200000, 'a') + "'";
    vordo::LongExecDirectRequest request;
    request.statementId()->value = holder.AllocStatement();
    ASSERT_TRUE(request.longStatement()->Set(text.data(), static_cast<uint32_t>(text.size())));
    int status = 0;
    ASSERT_TRUE(request.EncodeRequest(status));
    // The holder's request stops short of its end: its room is taken.
    size_t part = request.FrameSize() - 10000;
    ASSERT_TRUE(holder.SendRaw(request.Frame(), part));
    ASSERT_TRUE(WaitForBytesRead(server->Port())) << "the server has not read the holder's part";

    vordo::LongExecDirectRequest other;
    uint32_t id = refused.AllocStatement();
    other.statementId()->value = id;
    ASSERT_TRUE(other.longStatement()->Set(text.data(), static_cast<uint32_t>(text.size())));
    EXPECT_EQ(refused.Exchange(other), -1);
    ServerRecord record = refused.Error(id);
    EXPECT_EQ(record.sqlstate, "S1001");
    EXPECT_NE(record.text.find("memory for requests"), std::string::npos) << record.text;
    EXPECT_TRUE(server->WaitForLog("refused: the server's request memory is in use"));

    ASSERT_TRUE(holder.SendRaw(request.Frame() + part, request.FrameSize() - part));
    EXPECT_EQ(holder.Receive(request), 0);
    vordo::LongExecDirectRequest again;
    again.statementId()->value = id;
    ASSERT_TRUE(again.longStatement()->Set(text.data(), static_cast<uint32_t>(text.size())));
    EXPECT_EQ(refused.Exchange(again), 0);
    holder.Close();
    refused.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

// Before the login only the frames of a login are read.
TEST(HostileMemory, OtherFramesBeforeTheLoginEndTheConnection) {
    auto server = StartServer();
    TestClient c;
    ASSERT_TRUE(c.Open(server->Port()));
    ASSERT_EQ(c.Login(), 0);
    std::string frame = Header(10, 10) + std::string(10, 'x');
    ASSERT_TRUE(c.SendRaw(frame.data(), frame.size()));
    EXPECT_TRUE(c.ReadUntilClosed());
    EXPECT_TRUE(server->WaitForLog("request code 10 before the login")) << server->LogText();
    EXPECT_EQ(server->Stop(), 0);
}

// 500 clients trickle the login block, a byte at a time: they cost no
// session thread, each is ended by the login deadline, and the bystander
// as well as a new client is answered throughout.
TEST(SlowClients, TricklersCostNoThreadAndOthersAreServed) {
    constexpr int kTricklers = 500;
    RaiseDescriptorLimit(2 * kTricklers + 128);
    auto server = StartServer({"--max-sessions", "64", "--login-timeout", "2"});
    TestClient bystander;
    ASSERT_TRUE(bystander.Start(server->Port()));
    std::vector<std::unique_ptr<TestClient>> tricklers;
    for (int i = 0; i < kTricklers; ++i) {
        tricklers.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(tricklers.back()->Open(server->Port())) << i;
    }
    double worst = 0, worstNew = 0;
    long threads = 0;
    for (int round = 0; round < 10; ++round) {
        for (auto& t : tricklers)
            t->SendRaw(round == 0 ? "L" : "\x07", 1);  // a closed one fails, and that is all
        worst = std::max(worst, TimedAnswer(bystander));
        auto start = Clock::now();
        TestClient fresh;
        ASSERT_TRUE(fresh.Start(server->Port())) << "round " << round;
        TimedAnswer(fresh);
        worstNew = std::max(worstNew, std::chrono::duration<double>(Clock::now() - start).count());
        threads = std::max(threads, server->StatusField("Threads"));
        // The trickle's pace: ten rounds outlast the login deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    printf("500 tricklers: slowest answer %.3f s to the bystander, %.3f s to a new client; at most %ld threads\n",
           worst, worstNew, threads);
    EXPECT_LT(worst, 2.0);
    EXPECT_LT(worstNew, 2.0);
    // The main thread, the watcher, the lobby, two sessions, a margin.
    EXPECT_LT(threads, 16);
    // Every trickler is ended by the login deadline.
    for (auto& t : tricklers)
        EXPECT_TRUE(t->ReadUntilClosed());
    EXPECT_TRUE(
        WaitForCount(*server, "no login block: the message did not arrive whole before its deadline", kTricklers))
        << server->LogText().substr(0, 2000);
    tricklers.clear();
    bystander.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText().substr(0, 2000);
}

// Over --max-sessions a connection is answered "server busy" without a
// thread of its own.
TEST(SlowClients, SessionsOverTheLimitAreRefusedWithoutAThread) {
    auto server = StartServer({"--max-sessions", "2"});
    TestClient a, b;
    ASSERT_TRUE(a.Start(server->Port()));
    ASSERT_TRUE(b.Start(server->Port()));
    long threads = server->StatusField("Threads");
    std::vector<std::unique_ptr<TestClient>> refused;
    for (int i = 0; i < 50; ++i) {
        refused.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(refused.back()->Open(server->Port()));
        EXPECT_EQ(refused.back()->Login(), 2);
    }
    EXPECT_LE(server->StatusField("Threads"), threads);
    EXPECT_TRUE(WaitForCount(*server, "too many sessions", 50));
    // A place that comes free is taken by the next client.
    b.Close();
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
        TestClient c;
        served = c.Start(server->Port());
        if (!served)  // the place is free once the session's thread has ended: polled
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served);
    a.Close();
    EXPECT_EQ(server->Stop(), 0);
}

// A request whose first byte came must arrive whole within its deadline.
TEST(SlowClients, ARequestTrickledPastItsDeadlineEndsTheSession) {
    auto server = StartServer({"--request-timeout", "1"});
    TestClient c;
    ASSERT_TRUE(c.Start(server->Port()));
    vordo::AllocStmtRequest alloc;
    int status = 0;
    ASSERT_TRUE(alloc.EncodeRequest(status));
    auto start = Clock::now();
    for (size_t i = 0; i < alloc.FrameSize() - 1; ++i) {
        if (!c.SendRaw(alloc.Frame() + i, 1))
            break;
        // The trickle itself: a byte every 400 ms, past the 1 s deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        if (Clock::now() - start > std::chrono::seconds(4))
            break;
    }
    EXPECT_TRUE(c.ReadUntilClosed());
    EXPECT_TRUE(server->WaitForLog("ended: the message did not arrive whole before its deadline")) << server->LogText();
    EXPECT_EQ(server->Stop(), 0);
}

// Out of descriptors, accept is retried after a pause: little CPU, a log
// line a second at most, and the server serves again once some are free.
TEST(Descriptors, AcceptBacksOffWhenTheyRunOut) {
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    auto server = std::make_unique<VordadProcess>();  // inherits the limit
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(server->Started()) << server->LogText();
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clients.back()->Open(server->Port()));
    }
    ASSERT_TRUE(server->WaitForLog("accepting again in 100 ms")) << server->LogText().substr(0, 2000);
    double cpuBefore = server->CpuSeconds();
    size_t logBefore = server->LogText().size();
    // The stretch measured: what 3 s out of descriptors cost.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double cpu = server->CpuSeconds() - cpuBefore;
    size_t logged = server->LogText().size() - logBefore;
    printf("3 s out of descriptors: %.2f s of CPU, %zu bytes of log\n", cpu, logged);
    EXPECT_LT(cpu, 0.5);
    EXPECT_LT(logged, 4096u);
    clients.clear();
    // The queued connections are accepted and end; then a new one is served.
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
        TestClient c;
        served = c.Start(server->Port());
        if (!served)  // the queued connections end at the server's pace: polled
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(served);
    EXPECT_EQ(server->Stop(), 0);
}

// A statement that never ends holds the write lock; its client goes.
const char kRunaway[] =
    "DELETE FROM t WHERE a IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
    "SELECT count(*) FROM c)";

void SendRunaway(TestClient& c) {
    uint32_t id = c.AllocStatement();
    ASSERT_NE(id, 0u);
    vordo::ExecDirectRequest run;
    run.statementId()->value = id;
    SetText(run.statement()->value, kRunaway);
    ASSERT_TRUE(c.Send(run));
}

TEST(Runaway, TheStatementOfAClientThatLeftIsInterrupted) {
    auto server = StartServer({"--busy-timeout", "10000"});
    TestClient writer;
    ASSERT_TRUE(writer.Start(server->Port()));
    uint32_t id = writer.AllocStatement();
    ASSERT_EQ(writer.ExecDirect(id, "CREATE TABLE t (a INTEGER)"), 0);
    // A row, so that the subquery runs at all.
    ASSERT_EQ(writer.ExecDirect(id, "INSERT INTO t VALUES (0)"), 0);
    {
        TestClient leaving;
        ASSERT_TRUE(leaving.Start(server->Port()));
        double idle = server->CpuSeconds();
        SendRunaway(leaving);
        // Computing, it holds the write lock.
        ASSERT_TRUE(server->WaitForCpu(idle)) << "the runaway statement does not run";
    }  // closed here, as by a killed client
    auto start = Clock::now();
    EXPECT_EQ(writer.ExecDirect(id, "INSERT INTO t VALUES (1)"), 0) << writer.Error(id).text;
    double waited = std::chrono::duration<double>(Clock::now() - start).count();
    printf("a writer behind a departed client's runaway statement waited %.3f s\n", waited);
    EXPECT_LT(waited, 5.0);
    EXPECT_TRUE(server->WaitForLog("interrupted: the client has gone")) << server->LogText();
    writer.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

TEST(Runaway, StoppingInterruptsARunningStatement) {
    auto server = StartServer();
    TestClient c;
    ASSERT_TRUE(c.Start(server->Port()));
    uint32_t id = c.AllocStatement();
    ASSERT_EQ(c.ExecDirect(id, "CREATE TABLE t (a INTEGER)"), 0);
    ASSERT_EQ(c.ExecDirect(id, "INSERT INTO t VALUES (0)"), 0);
    double idle = server->CpuSeconds();
    SendRunaway(c);
    ASSERT_TRUE(server->WaitForCpu(idle)) << "the runaway statement does not run";
    auto start = Clock::now();
    EXPECT_EQ(server->Stop(SIGTERM), 0) << server->LogText();
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    printf("SIGTERM with a runaway statement: vordad exited in %.3f s\n", took);
    EXPECT_LT(took, 8.0);
    EXPECT_NE(server->LogText().find("interrupted: the server is stopping"), std::string::npos) << server->LogText();
}

// A client that asks for a large result and never reads it.
TEST(StopsReading, TheSendDeadlineReleasesTheSession) {
    auto server = StartServer({"--send-timeout", "1"});
    TestClient c;
    ASSERT_TRUE(c.Start(server->Port()));
    uint32_t id = c.AllocStatement();
    ASSERT_EQ(c.ExecDirect(id, "SELECT randomblob(30000000)"), 0) << c.Error(id).text;
    vordo::FetchRequest fetch;
    fetch.statementId()->value = id;
    fetch.columnNumberVector()->SetCount(1);
    fetch.columnNumberVector()->SetAt(1, 0);
    auto start = Clock::now();
    ASSERT_TRUE(c.Send(fetch));
    EXPECT_TRUE(WaitForCount(*server, "did not take its reply within 1 seconds", 1, 20)) << server->LogText();
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    printf("a client that stopped reading was released after %.3f s\n", took);
    c.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

}  // namespace
}  // namespace vtest
