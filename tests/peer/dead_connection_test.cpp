// The server goes away with a result open: the calls that release things
// succeed without it, every failure carries a record, the calls that need
// the server fail at once with 08S01 and send nothing, and the handle
// connects again.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const std::vector<ColumnSpec> kOneColumn = {{"ID", SQL_INTEGER, 4, 10}};

class DeadConnection : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        stmt = Allocate(3);
        peer.Then(Send(DescriptionReply(0, kOneColumn)));
        ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT ID FROM T"), SQL_NTS), SQL_SUCCESS);
    }
    void ExpectCommunicationFailure(SQLHSTMT h) {
        auto records = Records(env, dbc, h);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, "08S01");
        EXPECT_EQ(records[0].native, 3047);
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]communication failure");
    }
    void ExpectNoRecords(SQLHSTMT h) { EXPECT_TRUE(Records(env, dbc, h).empty()) << Describe(Records(env, dbc, h)); }
    void ExpectDisconnectedLocally() {
        size_t before = FrameCount();
        EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS_WITH_INFO);
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, "01002");
        EXPECT_EQ(records[0].native, 3047);
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]disconnect error: the server could not be told");
        EXPECT_EQ(FrameCount(), before);
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// The close request is the one that finds the server gone: it was sent (the
// peer saw it and closed), and the close succeeds all the same; nothing
// else is sent after it.
TEST_F(DeadConnection, CloseThatMeetsTheBreakSucceedsAndEveryReleaseAfterItIsLocal) {
    peer.Then(Close());
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    ExpectNoRecords(stmt);
    ASSERT_TRUE(peer.WaitForClientEnd(1));
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0F 00 03 00 00 00 00 00")));
    size_t sent = FrameCount();

    for (SQLUSMALLINT option : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}) {
        EXPECT_EQ(SQLFreeStmt(stmt, option), SQL_SUCCESS) << option;
        ExpectNoRecords(stmt);
    }
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_INVALID_HANDLE) << "the handle is gone";
    EXPECT_EQ(FrameCount(), sent);

    ExpectDisconnectedLocally();
    EXPECT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
    dbc = SQL_NULL_HDBC;
}

// The break is found by a fetch: it fails with 08S01, and so does every
// later call that needs the server, at once and with nothing sent.
TEST_F(DeadConnection, CallsThatNeedTheServerFailAtOnceWithARecord) {
    peer.Then(Reset());
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    ExpectCommunicationFailure(stmt);
    ASSERT_TRUE(peer.WaitForClientEnd(1));
    size_t sent = FrameCount();

    struct Case {
        const char* what;
        std::function<SQLRETURN()> call;
        SQLHSTMT handle;
    };
    SQLHSTMT other = SQL_NULL_HSTMT;
    const Case cases[] = {
        {"SQLExecDirect", [&] { return SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS); }, stmt},
        {"SQLPrepare", [&] { return SQLPrepare(stmt, Sql("SELECT 1"), SQL_NTS); }, stmt},
        {"SQLFetch", [&] { return SQLFetch(stmt); }, stmt},
        {"SQLTables", [&] { return SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }, stmt},
        {"SQLAllocStmt", [&] { return SQLAllocStmt(dbc, &other); }, SQL_NULL_HSTMT},
        {"SQLTransact", [&] { return SQLTransact(env, dbc, SQL_COMMIT); }, SQL_NULL_HSTMT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), SQL_ERROR);
        ExpectCommunicationFailure(c.handle);
    }
    EXPECT_EQ(FrameCount(), sent);

    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), sent);
    ExpectDisconnectedLocally();

    // The same handle connects again to a server that is back.
    peer.Then(Send(ConnectReply()));
    EXPECT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), "00 00 00 00 08 00");
}

// A disconnect that meets the break itself: the request was sent, the
// connection is released all the same.
TEST_F(DeadConnection, DisconnectThatMeetsTheBreakReleasesTheConnection) {
    peer.Then(Close());
    size_t before = FrameCount();
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS_WITH_INFO);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "01002");
    ASSERT_TRUE(peer.WaitForFrames(before + 1));
    EXPECT_EQ(ToHex(LastFrame().bytes), "00 00 00 00 08 00");
    peer.Then(Send(ConnectReply()));
    EXPECT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
}

}  // namespace
