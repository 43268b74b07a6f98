// The results of a text of several statements, against a scripted peer
// that names more-results: the request that takes it right after the
// connect, the count of results left after the executions' replies, each
// next result asked for only while one is left, its row count answered
// from its reply, and the prepared text's first description back at its
// next execution. Without the extension nothing of it is sent or expected.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kOffering[] = "vordad 1.0\nvordo-extensions: more-results/1";
const char kWithBlocks[] = "vordad 1.0\nvordo-extensions: block-fetch/1 first-block/1 more-results/1";

const char kTake[] = "04 00 00 00 3E 00 00 00 00 00";
const char kNextOfFour[] = "04 00 00 00 3E 00 04 00 00 00";
const char kCloseOfFour[] = "06 00 00 00 0F 00 04 00 00 00 00 00";

const std::vector<ColumnSpec> kOneInteger = {{"N", SQL_INTEGER, 4, 10}};
const std::vector<ColumnSpec> kTwoColumns = {{"A", SQL_INTEGER, 4, 10}, {"B", SQL_VARCHAR, 10, 10}};

// A reply with more elements after those of reply.
std::string Trailed(const std::string& reply, const std::string& more) { return ReplyFrame(reply.substr(4) + more); }
// The reply of the next-result request: the description, the row count
// and how many results are left.
std::string NextReply(const std::vector<ColumnSpec>& columns, int32_t count, uint32_t left) {
    return Trailed(DescriptionReply(0, columns), U32(static_cast<uint32_t>(count)) + U32(left));
}
std::string TakeReply(int16_t rc = 0) { return Reply(rc, U16(0) + U32(0xFFFFFFFF) + U32(0)); }

class MoreResults : public DriverTest {
protected:
    void Connect(const std::string& version, int16_t takeAnswer = 0) {
        peer.Then(Send(ConnectReply(version)));
        if (version.find("more-results") != std::string::npos)
            peer.Then(Send(TakeReply(takeAnswer)));
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(4))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    std::vector<std::string> FramesSince(size_t from) const {
        std::vector<std::string> out;
        auto frames = peer.Frames();
        for (size_t i = from; i < frames.size(); ++i)
            out.push_back(ToHex(frames[i].bytes));
        return out;
    }
    size_t FrameCount() const { return peer.Frames().size(); }
    SQLSMALLINT Columns() {
        SQLSMALLINT n = -1;
        EXPECT_EQ(SQLNumResultCols(stmt, &n), SQL_SUCCESS);
        return n;
    }
    SQLLEN RowCount() {
        SQLLEN n = -99;
        EXPECT_EQ(SQLRowCount(stmt, &n), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
        return n;
    }
    std::string Error() { return Describe(Records(env, dbc, stmt)); }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(MoreResults, TakenRightAfterTheConnect) {
    Connect(kOffering);
    auto frames = peer.Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].code, 5);
    EXPECT_EQ(ToHex(frames[1].bytes), ToHex(FromHex(kTake)));
}

// INSERT ...; SELECT ...: the count, then the rows, then no more; each
// next result is one request, and the last answer costs only the close.
TEST_F(MoreResults, EachResultInTurnThenNoMore) {
    Connect(kOffering);
    peer.Then(Send(Trailed(DescriptionReply(0, {}), U32(1))));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("INSERT INTO T VALUES (1); SELECT A, B FROM T"), SQL_NTS), SQL_SUCCESS)
        << Error();
    EXPECT_EQ(Columns(), 0);
    size_t before = FrameCount();
    peer.Then(Send(NextReply(kTwoColumns, -1, 0)));
    ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS) << Error();
    EXPECT_EQ(FramesSince(before), std::vector<std::string>{ToHex(FromHex(kNextOfFour))});
    EXPECT_EQ(Columns(), 2);
    EXPECT_EQ(RowCount(), -1);
    EXPECT_EQ(FrameCount(), before + 1) << "the row count came with the result";
    peer.Then(Send(RowReply({{1, Int32Bytes(7)}, {2, "seven"}})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLINTEGER a = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &a, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(a, 7);

    // The last result: its cursor is closed, and that is all.
    before = FrameCount();
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(FramesSince(before), std::vector<std::string>{ToHex(FromHex(kCloseOfFour))});
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(FrameCount(), before + 1);

    // A count as the next result: the row count from its reply.
    peer.Then(Send(Trailed(DescriptionReply(0, kOneInteger), U32(1))));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1; DELETE FROM T"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(NextReply({}, 3, 0)));
    ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
    before = FrameCount();
    EXPECT_EQ(Columns(), 0);
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND) << "a count has no cursor to close";
    EXPECT_EQ(FrameCount(), before);
}

TEST_F(MoreResults, ARefusedNextResultIsTheCallsError) {
    Connect(kOffering);
    peer.Then(Send(Trailed(DescriptionReply(0, kOneInteger), U32(1))));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1; SELECT 2"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(Trailed(DescriptionReply(-1, {}), U32(0xFFFFFFFF) + U32(0))));
    peer.Then(Send(ErrorReply("S1000", 5, "the server failed")));
    EXPECT_EQ(SQLMoreResults(stmt), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]the server failed");
    size_t before = FrameCount();
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND) << "nothing is left after a failure";
    EXPECT_EQ(FrameCount(), before);
}

// After the later results of a prepared text were read, its next
// execution describes the first result again, as the prepare did, and the
// bindings hold.
TEST_F(MoreResults, APreparedTextGetsItsFirstDescriptionBack) {
    Connect(kOffering);
    peer.Then(Send(DescriptionReply(0, kOneInteger)));
    ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT N FROM T; SELECT A, B FROM T"), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER n = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &n, 0, nullptr), SQL_SUCCESS);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        size_t before = FrameCount();
        peer.Then(Send(Trailed(Reply(0), U32(1))));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
        EXPECT_EQ(FrameCount(), before + 1) << "the execution alone";
        EXPECT_EQ(Columns(), 1);
        peer.Then(Send(RowReply({{1, Int32Bytes(run)}})));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(n, run);
        peer.Then(Send(NextReply(kTwoColumns, -1, 0)));
        ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
        EXPECT_EQ(Columns(), 2);
        peer.Then(Send(RowReply({{1, Int32Bytes(10 * run)}})));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(n, 10 * run) << "column 1 of the second result is bound too";
    }
}

// A close drops what is left of the text: nothing more is asked.
TEST_F(MoreResults, ACloseDropsTheResultsLeft) {
    Connect(kOffering);
    peer.Then(Send(Trailed(DescriptionReply(0, kOneInteger), U32(2))));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1; SELECT 2; SELECT 3"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    size_t before = FrameCount();
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(FrameCount(), before);
}

// With first-block the first result's rows come with the execution; the
// server closed that cursor, and the next result needs no close before it.
TEST_F(MoreResults, WithTheFirstBlock) {
    Connect(kWithBlocks);
    std::vector<std::vector<Value>> one = {{{1, Int32Bytes(1)}}};
    peer.Then(Send(Trailed(FirstBlockReply(&kOneInteger, -1, one, 100, "02000", 0, "no more rows"), U32(1))));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1; SELECT 2"), SQL_NTS), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
    size_t before = FrameCount();
    peer.Then(Send(NextReply(kOneInteger, -1, 0)));
    ASSERT_EQ(SQLMoreResults(stmt), SQL_SUCCESS) << Error();
    EXPECT_EQ(FramesSince(before), std::vector<std::string>{ToHex(FromHex(kNextOfFour))});
}

// A server that does not name more-results, or refuses it: nothing of it
// is sent, its replies are read as the catalogue has them, and
// SQLMoreResults only closes the one result.
TEST_F(MoreResults, WithoutItTheOneResultIsAllThereIs) {
    for (int16_t refusal : {0, -1}) {
        SCOPED_TRACE(refusal);
        if (refusal == 0) {
            Connect("vordad 1.0\nvordo-extensions: native-sql/1");
        } else {
            Connect(kOffering, refusal);
        }
        size_t before = FrameCount();
        peer.Then(Send(DescriptionReply(0, kOneInteger)));
        ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
        EXPECT_EQ(ToHex(peer.Frames()[before].bytes),
                  ToHex(FromHex("10 00 00 00 0A 00 04 00 00 00 08 00 53 45 4C 45 43 54 20 31 00 00")));
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
        EXPECT_EQ(FramesSince(before + 1), std::vector<std::string>{ToHex(FromHex(kCloseOfFour))});
        auto frames = peer.Frames();
        for (const Frame& f : frames)
            EXPECT_TRUE(f.code != 62 || refusal != 0) << "no request of more-results";
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    }
}

}  // namespace
