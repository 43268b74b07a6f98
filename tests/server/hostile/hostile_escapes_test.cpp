// Escape clauses that grow as they nest, sent by many sessions at once: a
// WEEK names its argument three times, so a short text nested a dozen deep
// would translate to megabytes. vordad refuses each with its record at a
// cost bounded by the text, and the translations' memory is counted in the
// server's request memory. The bounds asserted are generous, the figures
// measured are printed.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/test_client.h"
#include "hostile/hostile_support.h"
#include "support/tcp_queues.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

std::string WeekBomb(int depth) {
    std::string text = "{d '2024-01-01'}";
    for (int i = 0; i < depth; ++i)
        text = "{fn WEEK(" + text + ")}";
    return "select " + text;
}

// The peak resident size starts again from the present one, so that each
// round's figure is its own.
void ResetPeak(const VordadProcess& server) {
    std::ofstream("/proc/" + std::to_string(server.Pid()) + "/clear_refs") << "5";
}

struct Session {
    TestClient client;
    uint32_t id = 0;
    std::unique_ptr<vordo::ExecDirectRequest> run;
};

TEST(HostileEscapes, NestedGrowthIsRefusedWithinBoundedMemory) {
    constexpr int kSessions = 32;
    auto server = std::make_unique<VordadProcess>();
    ASSERT_TRUE(server->Started()) << server->LogText();
    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < kSessions; ++i) {
        sessions.push_back(std::make_unique<Session>());
        Session& s = *sessions.back();
        ASSERT_TRUE(s.client.Start(server->Port())) << i;
        s.id = s.client.AllocStatement();
        ASSERT_NE(s.id, 0u);
        // Every session's thread and statement as they are at work, before the resting size is read.
        ASSERT_EQ(s.client.ExecDirect(s.id, "SELECT {fn WEEK({d '2024-01-01'})}"), 0) << s.client.Error(s.id).text;
    }
    long resting = server->PeakMemoryKb();
    for (int depth : {12, 40}) {
        std::string text = WeekBomb(depth);
        ResetPeak(*server);
        // All sent before any reply is read: the translations run at once.
        for (auto& s : sessions) {
            s->run = std::make_unique<vordo::ExecDirectRequest>();
            s->run->statementId()->value = s->id;
            SetText(s->run->statement()->value, text);
            ASSERT_TRUE(s->client.Send(*s->run));
        }
        for (auto& s : sessions) {
            ASSERT_EQ(s->client.Receive(*s->run), -1) << depth << " deep: the session was not refused";
            ServerRecord record = s->client.Error(s->id);
            EXPECT_EQ(record.sqlstate, "S1000") << record.text;
            EXPECT_NE(record.text.find("the escape clauses translate to more than"), std::string::npos) << record.text;
        }
        long peak = server->PeakMemoryKb();
        printf("%d sessions, WEEK %d deep (%zu bytes): peak %ld KiB, %ld KiB over the resting %ld KiB\n", kSessions,
               depth, text.size(), peak, peak - resting, resting);
        EXPECT_LT(peak - resting, 64L * 1024) << depth << " deep";
    }
    // Every session goes on, and a new one is served.
    for (auto& s : sessions)
        EXPECT_EQ(s->client.ExecDirect(s->id, "SELECT {fn UCASE('x')}"), 0) << s->client.Error(s->id).text;
    TestClient fresh;
    ASSERT_TRUE(fresh.Start(server->Port()));
    TimedAnswer(fresh);
    fresh.Close();
    sessions.clear();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

// A translation's room is taken from the server's request memory: while
// another request holds most of it, a statement whose translation would
// pass the rest is refused with its record; once the other request is
// done, the same statement runs.
TEST(HostileEscapes, TranslationsAreCountedInTheRequestMemory) {
    auto server = std::make_unique<VordadProcess>(
        std::vector<std::string>{"--max-frame", "262144", "--request-memory", "262144"});
    ASSERT_TRUE(server->Started()) << server->LogText();
    TestClient holder, translating;
    ASSERT_TRUE(holder.Start(server->Port()));
    ASSERT_TRUE(translating.Start(server->Port()));
    // The holder's request stops short of its end: its room of some 200 KB is taken.
    std::string held = "SELECT '" + std::string(200000, 'a') + "'";
    vordo::LongExecDirectRequest request;
    request.statementId()->value = holder.AllocStatement();
    ASSERT_TRUE(request.longStatement()->Set(held.data(), static_cast<uint32_t>(held.size())));
    int status = 0;
    ASSERT_TRUE(request.EncodeRequest(status));
    size_t part = request.FrameSize() - 10000;
    ASSERT_TRUE(holder.SendRaw(request.Frame(), part));
    ASSERT_TRUE(WaitForBytesRead(server->Port())) << "the server has not read the holder's part";

    // 42 KB whose translation is some 75 KB: within its bound, past the
    // memory left.
    std::string text = "SELECT length('" + std::string(40000, 'b') + "')";
    for (int i = 0; i < 100; ++i)
        text += ", {fn MONTHNAME({d '2024-05-06'})}";
    uint32_t id = translating.AllocStatement();
    EXPECT_EQ(translating.ExecDirect(id, text), -1);
    ServerRecord record = translating.Error(id);
    EXPECT_EQ(record.sqlstate, "S1001");
    EXPECT_NE(record.text.find("memory for requests"), std::string::npos) << record.text;
    EXPECT_TRUE(server->WaitForLog("a translation of escape clauses to")) << server->LogText();
    EXPECT_EQ(translating.ExecDirect(id, "SELECT {fn UCASE('x')}"), 0) << translating.Error(id).text;

    ASSERT_TRUE(holder.SendRaw(request.Frame() + part, request.FrameSize() - part));
    EXPECT_EQ(holder.Receive(request), 0);
    EXPECT_EQ(translating.ExecDirect(id, text), 0) << translating.Error(id).text;
    holder.Close();
    translating.Close();
    EXPECT_EQ(server->Stop(), 0) << server->LogText();
}

}  // namespace
}  // namespace vtest
