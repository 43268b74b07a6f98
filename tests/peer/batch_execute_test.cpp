// Batch execution against a scripted peer that names the extension: every
// set of a parameter array in one request, the outcome of each from its
// reply, and the sets before a failing one done. A peer that offers
// nothing gets one execute request per set (parameter_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

const char kOffering[] = "vordad 1.0\nvordo-extensions: block-fetch/1 long-text/1 batch-execute/1";

// The three sets of parameter_test.cpp's arrays as they travel, statement 3.
const char kThreeSets[] =
    "55 00 00 00 30 00 03 00 00 00 03 00 00 00"
    " 02 00 01 00 04 00 00 04 00 00 00 01 00 00 00 02 00 0C 00 00 02 00 00 00 61 00"
    " 02 00 01 00 04 00 01 00 00 00 00 02 00 0C 00 00 03 00 00 00 62 63 00"
    " 02 00 01 00 04 00 00 04 00 00 00 01 02 03 00 02 00 0C 00 00 04 00 00 00 64 65 66 00";

// Three counts of one row, end 0, an empty record.
const char kThreeDone[] =
    "1E 00 00 00 00 00 03 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
    " 00 00 00 00 00 00 00 00 00 00 00 00";

std::string BatchReply(const std::vector<int32_t>& counts, int16_t end, const std::string& state = "",
                       const std::string& text = "", int16_t rc = 0) {
    std::string body = U32(static_cast<uint32_t>(counts.size()));
    for (int32_t c : counts)
        body += U32(static_cast<uint32_t>(c));
    body += U16(static_cast<uint16_t>(end)) + Text(state) + U16(19) + Text(text) + Text("") + U16(0);
    return Reply(rc, body);
}

class BatchExecution : public DriverTest {
protected:
    void Connect(const std::string& version, const std::string& extraKeys) {
        peer.Then(Send(ConnectReply(version)));
        ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger", extraKeys), SQL_SUCCESS)
            << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(3))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, 0, idLengths),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, names, sizeof names[0],
                                   nameLengths),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLParamOptions(stmt, 3, &processed), SQL_SUCCESS);
    }
    void SetUp() override {
        DriverTest::SetUp();
        Connect(kOffering, "");
    }
    std::vector<Frame> FramesFrom(size_t first) {
        auto frames = peer.Frames();
        return std::vector<Frame>(frames.begin() + static_cast<long>(first), frames.end());
    }
    size_t FrameCount() const { return peer.Frames().size(); }
    std::vector<DiagRecord> StatementRecords() { return Records(env, dbc, stmt); }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLINTEGER ids[3] = {1, 2, 0x30201};
    SQLLEN idLengths[3] = {0, SQL_NULL_DATA, 0};
    char names[3][8] = {"a", "bcxx", "def"};
    SQLLEN nameLengths[3] = {SQL_NTS, 2, SQL_NTS};
    SQLULEN processed = 99;
};

TEST_F(BatchExecution, ThreeSetsGoInOneRequest) {
    size_t before = FrameCount();
    peer.Then(Send(FromHex(kThreeDone)));
    EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ToHex(frames[0].bytes), ToHex(FromHex(kThreeSets)));
    EXPECT_EQ(processed, 3u);
    EXPECT_TRUE(StatementRecords().empty());
    // The row count is the server's, as after one request per set.
    peer.Then(Send(Reply(0, U32(1))));
    SQLLEN rows = 0;
    EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS);
    EXPECT_EQ(FramesFrom(before).back().code, 25);
}

// A prepared text with fewer markers than bindings: each set carries the
// parameters its markers name, none for a text without markers.
TEST_F(BatchExecution, EachSetCarriesTheParametersItsMarkersName) {
    // Parameter 1 of each of the three sets, as in kThreeSets.
    const std::string firsts[] = {FromHex("01 00 04 00 00 04 00 00 00 01 00 00 00"),
                                  FromHex("01 00 04 00 01 00 00 00 00"),
                                  FromHex("01 00 04 00 00 04 00 00 00 01 02 03 00")};
    const struct {
        const char* sql;
        bool first;
    } cases[] = {{"DELETE FROM T WHERE ID = ?", true}, {"DELETE FROM T", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        peer.Then(Send(DescriptionReply(0, {})));
        ASSERT_EQ(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.sql)), SQL_NTS), SQL_SUCCESS);
        peer.Then(Send(FromHex(kThreeDone)));
        EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        EXPECT_EQ(processed, 3u);
        std::string body = U32(3) + U32(3);
        for (const std::string& first : firsts)
            body += c.first ? U16(1) + first : U16(0);
        EXPECT_EQ(ToHex(peer.Frames().back().bytes), ToHex(U32(static_cast<uint32_t>(body.size())) + U16(48) + body));
    }
}

TEST_F(BatchExecution, AFailingSetIsNamedWithTheRecordOfTheReply) {
    size_t before = FrameCount();
    peer.Then(Send(BatchReply({1}, -1, "23000", "UNIQUE constraint failed: T.ID")));
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(processed, 2u);
    auto records = StatementRecords();
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "23000");
    EXPECT_EQ(records[0].native, 19);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]UNIQUE constraint failed: T.ID");
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 1u) << "no error request: the record came in the reply";
    EXPECT_EQ(ToHex(frames[0].bytes), ToHex(FromHex(kThreeSets)));
}

// A set the driver cannot convert fails where it stands: the sets before
// it go first, and its record stands only when they all succeeded.
TEST_F(BatchExecution, ASetThatCannotBeConvertedFailsAtItsIndex) {
    nameLengths[2] = -7;
    size_t before = FrameCount();
    peer.Then(Send(BatchReply({1, 1}, 0)));
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(processed, 3u);
    auto records = StatementRecords();
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "S1009");
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ToHex(frames[0].bytes.substr(10, 4)), "02 00 00 00") << "the first two sets";

    peer.Then(Send(BatchReply({}, -1, "23000", "UNIQUE constraint failed: T.ID")));
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(processed, 1u);
    records = StatementRecords();
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "23000") << "the third set was never reached";
}

// A request the server refused names the first set, with the record of the
// error request; a reply that does not add up is a server fault.
TEST_F(BatchExecution, RefusalsAndRepliesThatDoNotAddUp) {
    struct Case {
        std::string reply;
        bool errorRequest;
        const char* state;
        SQLULEN processed;
    } cases[] = {
        {BatchReply({}, 0, "", "", -1), true, "S1010", 1}, {BatchReply({1, 1}, 0), false, "S1000", 1},  // a set missing
        {BatchReply({1, 1, 1, 1}, 0), false, "S1000", 1},  // a set too many
        {BatchReply({1, 1, 1}, -1), false, "S1000", 1},    // a failure after the last set
        {BatchReply({1, 1, 1}, 100), false, "S1000", 1},
    };
    for (const Case& c : cases) {
        size_t before = FrameCount();
        peer.Then(Send(c.reply));
        if (c.errorRequest)
            peer.Then(Send(ErrorReply("S1010", 0, "the statement has not been prepared")));
        EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
        EXPECT_EQ(processed, c.processed);
        auto records = StatementRecords();
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, c.state);
        EXPECT_EQ(FramesFrom(before).size(), c.errorRequest ? 2u : 1u);
    }
}

// The sets of a large array go in requests of at most 256 KiB of sets.
TEST_F(BatchExecution, ALargeArrayIsSplitAtTheBatchBound) {
    const SQLULEN count = 20000;
    std::vector<SQLINTEGER> many(count, 7);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, many.data(), 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLParamOptions(stmt, count, &processed), SQL_SUCCESS);
    // Each set: count, then one INTEGER of 13 bytes: 15 bytes.
    const uint32_t first = 256 * 1024 / 15;
    size_t before = FrameCount();
    peer.Then(Send(BatchReply(std::vector<int32_t>(first, 1), 0)));
    peer.Then(Send(BatchReply(std::vector<int32_t>(count - first, 1), 0)));
    EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
    EXPECT_EQ(processed, count);
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(ToHex(frames[0].bytes.substr(0, 14)), ToHex(U32(8 + 15 * first) + U16(48) + U32(3) + U32(first)));
    EXPECT_EQ(ToHex(frames[1].bytes.substr(10, 4)), ToHex(U32(static_cast<uint32_t>(count - first))));
    EXPECT_EQ(ToHex(frames[1].bytes.substr(14, 15)), "01 00 01 00 04 00 00 04 00 00 00 07 00 00 00");

    // A failure in the second request names its set by its number in the array.
    peer.Then(Send(BatchReply(std::vector<int32_t>(first, 1), 0)));
    peer.Then(Send(BatchReply({1, 1}, -1, "22003", "out of range")));
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(processed, first + 3);
}

// Extensions=No, or a peer that offers something else, keeps one execute
// request per set; sets at execution are refused as before, unsent.
TEST_F(BatchExecution, OtherwiseTheSetsGoOneByOne) {
    for (const char* keys : {"Extensions = No\n", ""}) {
        SCOPED_TRACE(keys);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
        Connect(*keys ? kOffering : "vordad 1.0\nvordo-extensions: block-fetch/1", keys);
        size_t before = FrameCount();
        for (int i = 0; i < 3; ++i)
            peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        auto frames = FramesFrom(before);
        ASSERT_EQ(frames.size(), 3u);
        for (const Frame& f : frames)
            EXPECT_EQ(f.code, 11);
    }
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    Connect(kOffering, "");
    size_t before = FrameCount();
    nameLengths[2] = SQL_DATA_AT_EXEC;
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(StatementRecords().at(0).state, "S1C00");
    EXPECT_EQ(FrameCount(), before);
}

}  // namespace
