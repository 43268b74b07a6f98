// Request frames as the network delivers them: in pieces, several in one
// segment, larger than any one read. Each must be answered as if it had
// come alone.
#include <gtest/gtest.h>

#include <string>

#include "client/fixture.h"

namespace vtest {
namespace {

class Framing : public ServerFixture {
protected:
    void Fetch(vordo::FetchRequest& fetch, uint32_t id) {
        fetch.statementId()->value = id;
        fetch.columnNumberVector()->SetCount(1);
        fetch.columnNumberVector()->SetAt(1, 0);
    }
    static std::string Value(vordo::FetchRequest& fetch) {
        const vordo::FetchDataElement* v = fetch.fetchDataSet()->List().Head();
        return v ? std::string(reinterpret_cast<const char*>(v->Data()), v->Length()) : "(none)";
    }
};

TEST_F(Framing, ARequestSentOneByteAtATime) {
    uint32_t id = client_.AllocStatement();
    vordo::ExecDirectRequest run;
    run.statementId()->value = id;
    SetText(run.statement()->value, "SELECT 'piecemeal'");
    int status = 0;
    ASSERT_TRUE(run.EncodeRequest(status));
    for (uint32_t i = 0; i < run.FrameSize(); ++i)
        ASSERT_TRUE(client_.SendRaw(run.Frame() + i, 1));
    ASSERT_EQ(client_.Receive(run), 0);
    vordo::FetchRequest fetch;
    Fetch(fetch, id);
    ASSERT_EQ(client_.Exchange(fetch), 0);
    EXPECT_EQ(Value(fetch), std::string("piecemeal\0", 10));
}

// A large request among small ones, all sent before any reply is read:
// the large one spans several reads, and the small ones share them.
TEST_F(Framing, RequestsSentAheadOfTheirReplies) {
    uint32_t id = client_.AllocStatement();
    const std::string text(6000, 'a');
    vordo::ExecDirectRequest run;
    run.statementId()->value = id;
    SetText(run.statement()->value, "SELECT '" + text + "' UNION ALL SELECT 'b'");
    vordo::FetchRequest first, second, third;
    Fetch(first, id);
    Fetch(second, id);
    Fetch(third, id);
    ASSERT_TRUE(client_.Send(run));
    ASSERT_TRUE(client_.Send(first));
    ASSERT_TRUE(client_.Send(second));
    ASSERT_TRUE(client_.Send(third));
    ASSERT_EQ(client_.Receive(run), 0);
    ASSERT_EQ(client_.Receive(first), 0);
    EXPECT_EQ(Value(first), text + '\0');
    ASSERT_EQ(client_.Receive(second), 0);
    EXPECT_EQ(Value(second), std::string("b\0", 2));
    EXPECT_EQ(client_.Receive(third), 100);
}

class IdleInMidFrame : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override { return {"--idle-timeout", "1"}; }
};

TEST_F(IdleInMidFrame, ASessionSilentPartWayThroughARequestIsEnded) {
    vordo::AllocStmtRequest request;
    int status = 0;
    ASSERT_TRUE(request.EncodeRequest(status));
    ASSERT_TRUE(client_.SendRaw(request.Frame(), 3));
    EXPECT_TRUE(client_.ReadUntilClosed());
    EXPECT_TRUE(server_->WaitForLog("idle for too long")) << server_->LogText();
}

}  // namespace
}  // namespace vtest
