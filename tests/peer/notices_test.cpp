// The engine's notices against a scripted peer that names notices: the
// request that takes them right after the connect, every reply read with
// its notices after its other elements, each notice a record of the
// request's handle in the order raised (after a failure's own), and the
// call's SQL_SUCCESS made SQL_SUCCESS_WITH_INFO. Without the extension
// nothing of it is sent or expected.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const std::vector<ColumnSpec> kOneInteger = {{"N", SQL_INTEGER, 4, 10}};
const char kNotices[] = "vordad 1.0\nvordo-extensions: notices/1";

using Notices = std::vector<std::pair<std::string, std::string>>;  // state, text

// The notices element of a reply.
std::string NoticesBytes(const Notices& notices) {
    std::string bytes = U16(static_cast<uint16_t>(notices.size()));
    for (const auto& [state, text] : notices)
        bytes += Text(state) + U16(0) + Text(text);
    return bytes;
}
// reply with more elements after its own.
std::string Trailed(const std::string& reply, const std::string& more) { return ReplyFrame(reply.substr(4) + more); }
std::string WithNotices(const std::string& reply, const Notices& notices = {}) {
    return Trailed(reply, NoticesBytes(notices));
}

class NoticesTest : public DriverTest {
protected:
    void Connect(const std::string& version) {
        peer.Then(Send(ConnectReply(version)));
        if (version.find("more-results") != std::string::npos)
            peer.Then(Send(Reply(0, U16(0) + U32(0xFFFFFFFF) + U32(0))));
        if (version.find("notices") != std::string::npos)
            peer.Then(Send(Reply(0, U16(0))));
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        bool notices = version.find("notices") != std::string::npos;
        peer.Then(Send(notices ? WithNotices(Reply(0, U32(4))) : Reply(0, U32(4))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    static std::vector<std::string> Messages(const std::vector<DiagRecord>& records) {
        std::vector<std::string> out;
        for (const DiagRecord& r : records)
            out.push_back(r.state + " " + r.message);
        return out;
    }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(NoticesTest, TakenRightAfterTheConnect) {
    Connect(kNotices);
    auto frames = peer.Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0].code, 5);
    EXPECT_EQ(ToHex(frames[1].bytes), ToHex(FromHex("00 00 00 00 3F 00")));
}

TEST_F(NoticesTest, AStatementsNoticesAreItsRecordsInTheOrderRaised) {
    Connect(kNotices);
    peer.Then(Send(WithNotices(DescriptionReply(0, {}), {{"01000", "NOTICE: one"}, {"01P01", "WARNING: two"}})));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("DO $$ ... $$"), SQL_NTS), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Messages(Records(env, dbc, stmt)), (std::vector<std::string>{
                                                     "01000 [QTX][Vorda ODBC Server]NOTICE: one",
                                                     "01P01 [QTX][Vorda ODBC Server]WARNING: two",
                                                 }));
    EXPECT_TRUE(Records(env, dbc, nullptr).empty()) << "none on the connection";

    // A reply without notices leaves the call's own code.
    peer.Then(Send(WithNotices(DescriptionReply(0, kOneInteger))));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT N FROM T"), SQL_NTS), SQL_SUCCESS);
    EXPECT_TRUE(Records(env, dbc, stmt).empty());
}

// The fetch request goes again for every row: a row's notices are its
// own, and an end stays the end.
TEST_F(NoticesTest, EachFetchHasItsOwnNotices) {
    Connect(kNotices);
    peer.Then(Send(WithNotices(DescriptionReply(0, kOneInteger))));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT f(N) FROM T"), SQL_NTS), SQL_SUCCESS);
    struct Row {
        std::string reply;
        SQLRETURN rc;
        size_t records;
    } rows[] = {
        {WithNotices(RowReply({}), {{"01000", "NOTICE: row 1"}}), SQL_SUCCESS_WITH_INFO, 1},
        {WithNotices(RowReply({})), SQL_SUCCESS, 0},
        {WithNotices(Reply(100, U16(0)), {{"01000", "NOTICE: at the end"}}), SQL_NO_DATA_FOUND, 2},
    };
    for (const Row& r : rows) {
        peer.Then(Send(r.reply));
        if (r.rc == SQL_NO_DATA_FOUND)
            peer.Then(Send(WithNotices(ErrorReply("02000", 0, "no more rows"))));
        EXPECT_EQ(SQLFetch(stmt), r.rc);
        EXPECT_EQ(Records(env, dbc, stmt).size(), r.records);
    }
}

// A failure's record comes first, then what was raised before it.
TEST_F(NoticesTest, AFailureComesFirstThenTheNotices) {
    Connect(kNotices);
    peer.Then(Send(WithNotices(DescriptionReply(-1, {}), {{"01000", "NOTICE: before"}})));
    peer.Then(Send(WithNotices(ErrorReply("S1000", 0, "boom"))));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("DO $$ ... $$"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(Messages(Records(env, dbc, stmt)), (std::vector<std::string>{
                                                     "S1000 [QTX][Vorda ODBC Server]boom",
                                                     "01000 [QTX][Vorda ODBC Server]NOTICE: before",
                                                 }));
}

// A connection's request puts them on the connection.
TEST_F(NoticesTest, AConnectionsRequestPutsThemOnTheConnection) {
    Connect(kNotices);
    peer.Then(Send(WithNotices(Reply(0), {{"01000", "WARNING: there is no transaction in progress"}})));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Messages(Records(env, dbc, nullptr)),
              std::vector<std::string>{"01000 [QTX][Vorda ODBC Server]WARNING: there is no transaction in progress"});
    peer.Then(Send(WithNotices(Reply(0))));
    EXPECT_EQ(SQLTransact(env, dbc, SQL_COMMIT), SQL_SUCCESS);
}

// With more-results too: the results left, then the notices.
TEST_F(NoticesTest, AfterTheResultsLeft) {
    Connect("vordad 1.0\nvordo-extensions: more-results/1 notices/1");
    auto frames = peer.Frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(ToHex(frames[frames.size() - 3].bytes), ToHex(FromHex("04 00 00 00 3E 00 00 00 00 00")));
    EXPECT_EQ(ToHex(frames[frames.size() - 2].bytes), ToHex(FromHex("00 00 00 00 3F 00")));
    peer.Then(Send(Trailed(DescriptionReply(0, {}), U32(1) + NoticesBytes({{"01000", "NOTICE: first"}}))));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("DO $$ ... $$; SELECT N FROM T"), SQL_NTS), SQL_SUCCESS_WITH_INFO);
    peer.Then(Send(Trailed(DescriptionReply(0, kOneInteger), U32(0xFFFFFFFF) + U32(0) + NoticesBytes({}))));
    EXPECT_EQ(SQLMoreResults(stmt), SQL_SUCCESS);
    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 1);
}

// A server that does not name notices: no request of it, and replies as
// the catalogue has them.
TEST_F(NoticesTest, WithoutItNothingIsAsked) {
    Connect("vordad 1.0\nvordo-extensions: native-sql/1");
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), 2u) << "the connect and the allocation";
    EXPECT_EQ(frames[1].code, 0);
    peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("DO $$ ... $$"), SQL_NTS), SQL_SUCCESS);
}

}  // namespace
