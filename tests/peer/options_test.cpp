// Connection and statement options and transactions against the scripted peer.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_fixture.h"

using namespace vpeer;

namespace {

using Options = ConnectedDriverTest;

void ExpectRecord(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, const char* state, SQLINTEGER native, const char* text) {
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, state);
    EXPECT_EQ(records[0].native, native);
    EXPECT_EQ(records[0].message, std::string("[QTX][Vorda ODBC Client]") + text);
}

TEST_F(Options, StatementOptionIsRecordedAndSentWithTheStatementsId) {
    SQLHSTMT stmt = Allocate(9);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetStmtOption(stmt, SQL_MAX_ROWS, 500), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("08 00 00 00 20 00 09 00 00 00 F4 01 00 00")));
    size_t before = FrameCount();
    SQLULEN rows = ~SQLULEN{0};
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 500u) << "all eight bytes written";
    EXPECT_EQ(FrameCount(), before) << "answered from the recorded value";
}

TEST_F(Options, EveryRequestedOptionHasItsCodeAndValueElement) {
    SQLHSTMT stmt = Allocate(1);
    struct Case {
        SQLUSMALLINT option;
        SQLULEN value;
        const char* frame;
    } cases[] = {
        {SQL_NOSCAN, 1, "06 00 00 00 21 00 01 00 00 00 01 00"},
        {SQL_MAX_LENGTH, 70000, "08 00 00 00 1F 00 01 00 00 00 70 11 01 00"},
        {SQL_CURSOR_TYPE, 0, "06 00 00 00 1E 00 01 00 00 00 00 00"},
        {SQL_CONCURRENCY, 3, "06 00 00 00 1C 00 01 00 00 00 03 00"},
        {SQL_ROWSET_SIZE, 1, "08 00 00 00 24 00 01 00 00 00 01 00 00 00"},
        {SQL_RETRIEVE_DATA, 0, "06 00 00 00 23 00 01 00 00 00 00 00"},
        {SQL_USE_BOOKMARKS, 1, "06 00 00 00 27 00 01 00 00 00 01 00"},
    };
    for (const Case& c : cases) {
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLSetStmtOption(stmt, c.option, c.value), SQL_SUCCESS);
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(c.frame))) << c.option;
    }
}

TEST_F(Options, StatementOptionWritesThirtyTwoBitsForNarrowOptions) {
    SQLHSTMT stmt = Allocate(1);
    size_t before = FrameCount();
    ASSERT_EQ(SQLSetStmtOption(stmt, SQL_QUERY_TIMEOUT, 30), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before) << "the query timeout is only recorded";
    unsigned char out[8];
    memset(out, 0xAB, sizeof out);
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_QUERY_TIMEOUT, out), SQL_SUCCESS);
    uint32_t timeout;
    memcpy(&timeout, out, 4);
    EXPECT_EQ(timeout, 30u);
    EXPECT_EQ(out[4], 0xAB) << "32 bits only";
    // Unknown options: accepted, nothing written.
    EXPECT_EQ(SQLSetStmtOption(stmt, 1000, 5), SQL_SUCCESS);
    memset(out, 0xAB, sizeof out);
    EXPECT_EQ(SQLGetStmtOption(stmt, 1000, out), SQL_SUCCESS);
    EXPECT_EQ(out[0], 0xAB);
    uint32_t async = 7;
    EXPECT_EQ(SQLSetStmtOption(stmt, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON), SQL_SUCCESS);
    EXPECT_EQ(SQLGetStmtOption(stmt, SQL_ASYNC_ENABLE, &async), SQL_SUCCESS);
    EXPECT_EQ(async, 0u);
    EXPECT_EQ(FrameCount(), before);
}

TEST_F(Options, StatementOptionRefusals) {
    SQLHSTMT stmt = Allocate(1);
    SQLULEN out = 0;
    EXPECT_EQ(SQLSetStmtOption(stmt, SQL_BIND_TYPE, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLGetStmtOption(stmt, SQL_BIND_TYPE, &out), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1062, "extended fetch not supported yet");
    EXPECT_EQ(SQLSetStmtOption(stmt, SQL_KEYSET_SIZE, 5), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1059, "keyset-driven cursors not supported");
    EXPECT_EQ(SQLGetStmtOption(stmt, SQL_SIMULATE_CURSOR, &out), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1060, "simulated cursors not used");
    EXPECT_EQ(SQLGetStmtOption(stmt, SQL_GET_BOOKMARK, &out), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1061, "bookmarks not supported yet");
}

TEST_F(Options, RowNumberAsksTheServer) {
    SQLHSTMT stmt = Allocate(4);
    peer.Then(Send(Reply(0, U32(17))));
    uint32_t row = 0;
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_ROW_NUMBER, &row), SQL_SUCCESS);
    EXPECT_EQ(row, 17u);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("04 00 00 00 12 00 04 00 00 00")));
}

TEST_F(Options, ConnectionDefaultsGoWithStatementIdZeroAndReachLaterStatements) {
    SQLHSTMT before = Allocate(1);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_MAX_ROWS, 500), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("08 00 00 00 20 00 00 00 00 00 F4 01 00 00")));
    SQLHSTMT after = Allocate(2);
    SQLULEN rows = 0;
    ASSERT_EQ(SQLGetStmtOption(after, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 500u);
    ASSERT_EQ(SQLGetStmtOption(before, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 0u) << "existing statements keep their values";
    uint32_t untouched = 77;
    EXPECT_EQ(SQLGetConnectOption(dbc, SQL_MAX_ROWS, &untouched), SQL_SUCCESS);
    EXPECT_EQ(untouched, 77u);
}

TEST_F(Options, ConnectionOptionsAfterConnecting) {
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 1B 00 00 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 1A 00 01 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 26 00 02 00")));
    size_t before = FrameCount();
    uint32_t value = 99;
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_LOGIN_TIMEOUT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 15u) << "the login timeout is fixed once connected";
    char qualifier[64] = "";
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("sales  ")), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_CURRENT_QUALIFIER, qualifier), SQL_SUCCESS);
    EXPECT_STREQ(qualifier, "sales");
    EXPECT_EQ(FrameCount(), before);

    EXPECT_EQ(SQLSetConnectOption(dbc, 999, 1), SQL_ERROR);
    ExpectRecord(env, dbc, nullptr, "S1C00", 1054, "driver not capable");
    value = 42;
    EXPECT_EQ(SQLGetConnectOption(dbc, 999, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 42u);
    struct Refusal {
        SQLUSMALLINT option;
        bool get;
        SQLINTEGER native;
        const char* text;
    } refusals[] = {
        {SQL_TRANSLATE_DLL, false, 1057, "translation DLL not supported"},
        {SQL_TRANSLATE_OPTION, true, 1057, "translation DLL not supported"},
        {SQL_PACKET_SIZE, false, 1056, "can't change network packet size"},
        {SQL_PACKET_SIZE, true, 1056, "can't change network packet size"},
        {SQL_KEYSET_SIZE, false, 1059, "keyset-driven cursors not supported"},
        {SQL_SIMULATE_CURSOR, false, 1060, "simulated cursors not used"},
    };
    for (const Refusal& r : refusals) {
        SQLRETURN rc = r.get ? SQLGetConnectOption(dbc, r.option, &value) : SQLSetConnectOption(dbc, r.option, 1);
        EXPECT_EQ(rc, SQL_ERROR) << r.option;
        ExpectRecord(env, dbc, nullptr, "S1C00", r.native, r.text);
    }
    EXPECT_EQ(FrameCount(), before);
}

TEST_F(Options, TransactSendsTheTypeAsGiven) {
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLTransact(env, dbc, SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 2C 00 00 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLTransact(env, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 2C 00 01 00")));
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("25000", 3, "no transaction")));
    EXPECT_EQ(SQLTransact(env, dbc, SQL_COMMIT), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]no transaction");
}

class OptionsBeforeConnecting : public DriverTest {};

TEST_F(OptionsBeforeConnecting, OnlyTheLoginTimeoutAndTheServerAppliedOptionsAreAccepted) {
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 30), SQL_SUCCESS);
    uint32_t value = 0;
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_LOGIN_TIMEOUT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 30u);
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_MAX_ROWS, 10), SQL_ERROR);
    ExpectRecord(env, dbc, nullptr, "08003", 1054, "connection not open");
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("q")), SQL_ERROR);
    ExpectRecord(env, dbc, nullptr, "08003", 1054, "connection not open");
}

// The driver manager replays options set before a connect and ignores what
// the driver answers: autocommit off must not be lost on the way.
TEST_F(OptionsBeforeConnecting, AutocommitAndIsolationAreSentOnceConnectedAndAtEveryReconnect) {
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED), SQL_SUCCESS);
    uint32_t value = 9;
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    ScriptedPeer peer;
    peer.Then(Send(ConnectReply()));
    peer.Then(Send(Reply(0)));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    ASSERT_TRUE(peer.WaitForFrames(3));
    EXPECT_EQ(ToHex(peer.Frames()[1].bytes), ToHex(FromHex("02 00 00 00 1B 00 00 00")));
    EXPECT_EQ(ToHex(peer.Frames()[2].bytes), ToHex(FromHex("02 00 00 00 26 00 02 00")));

    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    peer.Then(Send(ConnectReply()));
    peer.Then(Send(Reply(0)));
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("S1009", 0, "isolation level refused")));
    EXPECT_EQ(ConnectToPeer(peer), SQL_SUCCESS_WITH_INFO) << "connected, with the refusal";
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]isolation level refused");
    ASSERT_TRUE(peer.WaitForFrames(7));
    EXPECT_EQ(ToHex(peer.Frames()[5].bytes), ToHex(FromHex("02 00 00 00 1B 00 00 00")));
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << "the connection is open";
}

}  // namespace
