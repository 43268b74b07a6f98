// Connection and statement options and transactions against the scripted peer.
#include <gtest/gtest.h>

#include <cstring>

#include "driver_fixture.h"

using namespace vpeer;

namespace {

using Options = ConnectedDriverTest;

// Checks that there is exactly one record and that the driver worded it; refusals worded by the
// server carry a Server prefix and are compared by hand in the tests. Pass a null stmt for records
// of the connection. A failed ASSERT ends only this helper, not the test that called it.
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
    // Length 8 covers the 4-byte statement id (9) and the 4-byte value: 500 is 0x1F4, sent low
    // byte first as F4 01 00 00. The 20 00 between them and the length is the request code.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("08 00 00 00 20 00 09 00 00 00 F4 01 00 00")));
    size_t before = FrameCount();
    // All bits start set, so a driver that wrote only the low four bytes would leave the upper
    // half visible in the comparison.
    SQLULEN rows = ~SQLULEN{0};
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 500u) << "all eight bytes written";
    EXPECT_EQ(FrameCount(), before) << "answered from the recorded value";
}

// Pins the request code and value width of each option. A length of 6 means a 2-byte value after
// the 4-byte statement id, a length of 8 a 4-byte one: 70000 is 0x11170 and goes out as 70 11 01
// 00.
TEST_F(Options, EveryRequestedOptionHasItsCodeAndValueElement) {
    SQLHSTMT stmt = Allocate(1);
    struct Case {
        SQLUSMALLINT option;
        SQLULEN value;
        const char* frame;
        SQLRETURN rc;  // the server accepts each one
    } cases[] = {
        {SQL_NOSCAN, 1, "06 00 00 00 21 00 01 00 00 00 01 00", SQL_SUCCESS},
        {SQL_MAX_LENGTH, 70000, "08 00 00 00 1F 00 01 00 00 00 70 11 01 00", SQL_SUCCESS},
        {SQL_CURSOR_TYPE, 0, "06 00 00 00 1E 00 01 00 00 00 00 00", SQL_SUCCESS},
        // Cursors are read-only whatever a server accepts: the driver says so.
        {SQL_CONCURRENCY, 3, "06 00 00 00 1C 00 01 00 00 00 03 00", SQL_SUCCESS_WITH_INFO},
        {SQL_ROWSET_SIZE, 1, "08 00 00 00 24 00 01 00 00 00 01 00 00 00", SQL_SUCCESS},
        {SQL_RETRIEVE_DATA, 0, "06 00 00 00 23 00 01 00 00 00 00 00", SQL_SUCCESS},
        {SQL_USE_BOOKMARKS, 1, "06 00 00 00 27 00 01 00 00 00 01 00", SQL_SUCCESS},
    };
    for (const Case& c : cases) {
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLSetStmtOption(stmt, c.option, c.value), c.rc) << c.option;
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(c.frame))) << c.option;
    }
}

// Each option takes effect, or the call says "01S02" and the value used
// is the one SQLGetStmtOption reads back; a refused value is not kept.
TEST_F(Options, EveryStatementOptionTakesEffectOrSaysWhatIsUsed) {
    // Selects what the peer is scripted to answer. For kNothingSent no reply is queued and the
    // frame count must stay as it was; the other three queue a status of 0, 1 or -1.
    enum Server { kNothingSent, kAccepts, kServesAnother, kRefuses };
    struct Case {
        const char* what;
        SQLUSMALLINT option;
        SQLULEN value;
        Server server;
        SQLRETURN rc;
        const char* state;  // the one record, or null
        SQLULEN used;       // read back
    } cases[] = {
        {"no timeout", SQL_QUERY_TIMEOUT, 0, kNothingSent, SQL_SUCCESS, nullptr, 0},
        {"a timeout is not enforced", SQL_QUERY_TIMEOUT, 30, kNothingSent, SQL_SUCCESS_WITH_INFO, "01S02", 0},
        {"calls are synchronous", SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON, kNothingSent, SQL_SUCCESS_WITH_INFO, "01S02",
         SQL_ASYNC_ENABLE_OFF},
        {"row-wise binding", SQL_BIND_TYPE, 24, kNothingSent, SQL_SUCCESS, nullptr, 24},
        {"rowset size", SQL_ROWSET_SIZE, 3, kAccepts, SQL_SUCCESS, nullptr, 3},
        {"the server serves forward-only", SQL_CURSOR_TYPE, SQL_CURSOR_STATIC, kServesAnother, SQL_SUCCESS_WITH_INFO,
         "01S02", SQL_CURSOR_FORWARD_ONLY},
        {"a server that accepts static", SQL_CURSOR_TYPE, SQL_CURSOR_STATIC, kAccepts, SQL_SUCCESS_WITH_INFO, "01S02",
         SQL_CURSOR_FORWARD_ONLY},
        {"refused bookmarks", SQL_USE_BOOKMARKS, SQL_UB_ON, kRefuses, SQL_ERROR, "S1C00", SQL_UB_OFF},
        {"refused rowset size", SQL_ROWSET_SIZE, 0, kRefuses, SQL_ERROR, "S1009", 1},
        {"max rows", SQL_MAX_ROWS, 40, kAccepts, SQL_SUCCESS, nullptr, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new statement in each pass starts from the defaults, so what is read back after a
        // refusal is the default and not a leftover of an earlier case.
        SQLHSTMT stmt = Allocate(3);
        size_t before = FrameCount();
        if (c.server == kAccepts)
            peer.Then(Send(Reply(0)));
        // A status other than 0 takes two queued replies: the status first, then the record that
        // explains it.
        if (c.server == kServesAnother) {
            peer.Then(Send(Reply(1)));
            peer.Then(Send(ErrorReply("01S02", 0, "served another value")));
        }
        if (c.server == kRefuses) {
            peer.Then(Send(Reply(-1)));
            peer.Then(Send(ErrorReply(c.state, 0, "refused")));
        }
        EXPECT_EQ(SQLSetStmtOption(stmt, c.option, c.value), c.rc);
        auto records = Records(env, dbc, stmt);
        if (c.state) {
            ASSERT_EQ(records.size(), 1u) << Describe(records);
            EXPECT_EQ(records[0].state, c.state);
            // Only these two kinds make the driver word the record itself. A server that accepts a
            // static cursor still leads here, because the driver goes on using a forward-only one.
            if (c.server == kNothingSent || c.server == kAccepts) {
                EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]option value changed");
            }
        } else {
            EXPECT_TRUE(records.empty()) << Describe(records);
        }
        if (c.server == kNothingSent) {
            EXPECT_EQ(FrameCount(), before);
        }
        // The filler shows which bytes the driver wrote, since options differ in the width of
        // their output.
        SQLULEN used = 0xABABABABABABABAB;
        ASSERT_EQ(SQLGetStmtOption(stmt, c.option, &used), SQL_SUCCESS);
        // Rowset size and max rows are written as 64 bits and compared whole. The others fill only
        // the low 32 bits, so the mask removes the 0xAB bytes left above them.
        bool wide = c.option == SQL_ROWSET_SIZE || c.option == SQL_MAX_ROWS;
        EXPECT_EQ(wide ? used : used & 0xFFFFFFFF, c.used);
        // SQL_DROP needs a reply of its own. Dropping the statement here lets the next pass
        // allocate id 3 again.
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    }
}

TEST_F(Options, CountsBeyondThirtyTwoBitsAreTheLargestTheWireCarries) {
    SQLHSTMT stmt = Allocate(1);
    peer.Then(Send(Reply(0)));
    // Cutting the value to 32 bits would turn it into a limit of 5 rows. The driver instead sends
    // the largest count that fits, FF FF FF FF, and reports the change with 01S02.
    EXPECT_EQ(SQLSetStmtOption(stmt, SQL_MAX_ROWS, (SQLULEN{1} << 32) + 5), SQL_SUCCESS_WITH_INFO);
    ExpectRecord(env, dbc, stmt, "01S02", 1054, "option value changed");
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("08 00 00 00 20 00 01 00 00 00 FF FF FF FF")));
    SQLULEN rows = 0;
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    // What reads back is the value sent, not the one asked for.
    EXPECT_EQ(rows, 0xFFFFFFFFu);
}

TEST_F(Options, StatementOptionWritesThirtyTwoBitsForNarrowOptions) {
    SQLHSTMT stmt = Allocate(1);
    ASSERT_EQ(SQLSetStmtOption(stmt, SQL_BIND_TYPE, 40), SQL_SUCCESS);
    // Eight filled bytes around a four-byte result make a write that is too wide show up at
    // out[4].
    unsigned char out[8];
    memset(out, 0xAB, sizeof out);
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_BIND_TYPE, out), SQL_SUCCESS);
    uint32_t size;
    memcpy(&size, out, 4);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(out[4], 0xAB) << "32 bits only";
}

TEST_F(Options, StatementOptionRefusals) {
    SQLHSTMT stmt = Allocate(1);
    size_t before = FrameCount();
    SQLULEN out = 0;
    // Each refusal is checked straight after its call, so that the one record found belongs to
    // that call.
    EXPECT_EQ(SQLSetStmtOption(stmt, SQL_KEYSET_SIZE, 5), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1059, "keyset-driven cursors not supported");
    EXPECT_EQ(SQLGetStmtOption(stmt, SQL_SIMULATE_CURSOR, &out), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1060, "simulated cursors not used");
    EXPECT_EQ(SQLGetStmtOption(stmt, SQL_GET_BOOKMARK, &out), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1C00", 1061, "bookmarks not supported yet");
    // Read-only and unknown options are refused, not accepted and ignored.
    for (SQLUSMALLINT option : {SQL_GET_BOOKMARK, SQL_ROW_NUMBER, 1000}) {
        EXPECT_EQ(SQLSetStmtOption(stmt, option, 5), SQL_ERROR) << option;
        ExpectRecord(env, dbc, stmt, "S1092", 1054, "option type out of range");
    }
    // A refused read must leave the caller's buffer alone, which the filler makes visible.
    unsigned char untouched[8];
    memset(untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(SQLGetStmtOption(stmt, 1000, untouched), SQL_ERROR);
    ExpectRecord(env, dbc, stmt, "S1092", 1054, "option type out of range");
    EXPECT_EQ(untouched[0], 0xAB);
    // Covers every call above: the driver decides all these refusals without asking the server.
    EXPECT_EQ(FrameCount(), before);
}

TEST_F(Options, RowNumberAsksTheServer) {
    SQLHSTMT stmt = Allocate(4);
    // The row number travels in the reply as a 32-bit element after the status. The request
    // carries only the statement id, hence its length of 4.
    peer.Then(Send(Reply(0, U32(17))));
    uint32_t row = 0;
    ASSERT_EQ(SQLGetStmtOption(stmt, SQL_ROW_NUMBER, &row), SQL_SUCCESS);
    EXPECT_EQ(row, 17u);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("04 00 00 00 12 00 04 00 00 00")));
}

TEST_F(Options, ConnectionDefaultsGoWithStatementIdZeroAndReachLaterStatements) {
    // Allocated ahead of the default, to show below that the default does not reach back to it.
    SQLHSTMT before = Allocate(1);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_MAX_ROWS, 500), SQL_SUCCESS);
    // Same request code and layout as for a statement's own option; only the id of 0 marks it as
    // the connection's default.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("08 00 00 00 20 00 00 00 00 00 F4 01 00 00")));
    SQLHSTMT after = Allocate(2);
    SQLULEN rows = 0;
    ASSERT_EQ(SQLGetStmtOption(after, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 500u);
    ASSERT_EQ(SQLGetStmtOption(before, SQL_MAX_ROWS, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 0u) << "existing statements keep their values";
    // Reading a statement option through the connection succeeds but writes nothing, so the 77 has
    // to survive.
    uint32_t untouched = 77;
    EXPECT_EQ(SQLGetConnectOption(dbc, SQL_MAX_ROWS, &untouched), SQL_SUCCESS);
    EXPECT_EQ(untouched, 77u);
}

// The connection's defaults of statement options follow the statement's
// rule: in effect, or "01S02" and the value statements then start with.
TEST_F(Options, ConnectionDefaultsOfStatementOptionsSayWhatIsUsed) {
    size_t before = FrameCount();
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_QUERY_TIMEOUT, 30), SQL_SUCCESS_WITH_INFO);
    ExpectRecord(env, dbc, nullptr, "01S02", 1054, "option value changed");
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON), SQL_SUCCESS_WITH_INFO);
    ExpectRecord(env, dbc, nullptr, "01S02", 1054, "option value changed");
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_BIND_TYPE, 16), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before) << "applied by the driver";
    // The server accepts the keyset cursor, yet the driver reports 01S02, and statements start
    // forward-only, as the reads below show.
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN), SQL_SUCCESS_WITH_INFO);
    ExpectRecord(env, dbc, nullptr, "01S02", 1054, "option value changed");
    // A refused default must not be kept: the statement allocated below has to read bookmarks as
    // 0.
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("S1C00", 0, "bookmarks are not served")));
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_USE_BOOKMARKS, SQL_UB_ON), SQL_ERROR);

    // Allocated after all the calls above, because defaults are taken over when a statement is
    // allocated.
    SQLHSTMT stmt = Allocate(5);
    struct Read {
        SQLUSMALLINT option;
        uint32_t value;
    } reads[] = {{SQL_QUERY_TIMEOUT, 0}, {SQL_BIND_TYPE, 16}, {SQL_CURSOR_TYPE, 0}, {SQL_USE_BOOKMARKS, 0}};
    for (const Read& r : reads) {
        // 99 is none of the expected values, so a read that wrote nothing would fail.
        uint32_t value = 99;
        ASSERT_EQ(SQLGetStmtOption(stmt, r.option, &value), SQL_SUCCESS);
        EXPECT_EQ(value, r.value) << r.option;
    }
}

TEST_F(Options, ConnectionOptionsAfterConnecting) {
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    // Connection options carry no statement id at all: length 2 is just the 2-byte value. That
    // sets them apart from the statement defaults, which send an id of 0.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 1B 00 00 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_ACCESS_MODE, SQL_MODE_READ_ONLY), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 1A 00 01 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 26 00 02 00")));
    // From here to the end of the test nothing may be sent: reads, the login timeout, the
    // qualifier and the refusals are all handled in the driver.
    size_t before = FrameCount();
    uint32_t value = 99;
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 5), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_LOGIN_TIMEOUT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 15u) << "the login timeout is fixed once connected";
    char qualifier[64] = "";
    // For character options the integer argument carries a pointer to the text. The two trailing
    // blanks are dropped before the value is kept, so "sales" reads back.
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("sales  ")), SQL_SUCCESS);
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_CURRENT_QUALIFIER, qualifier), SQL_SUCCESS);
    EXPECT_STREQ(qualifier, "sales");
    EXPECT_EQ(FrameCount(), before);

    // The two directions differ for an unknown option: setting it is an error, while getting it
    // succeeds and leaves the output as it was, here 42.
    EXPECT_EQ(SQLSetConnectOption(dbc, 999, 1), SQL_ERROR);
    ExpectRecord(env, dbc, nullptr, "S1C00", 1054, "driver not capable");
    value = 42;
    EXPECT_EQ(SQLGetConnectOption(dbc, 999, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 42u);
    // The get flag picks the call to make, since some options are refused in both directions and
    // each needs its own row.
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
    // The value is 0 for commit and 1 for rollback, with no statement id, since a transaction
    // belongs to the connection.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 2C 00 00 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLTransact(env, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("02 00 00 00 2C 00 01 00")));
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("25000", 3, "no transaction")));
    EXPECT_EQ(SQLTransact(env, dbc, SQL_COMMIT), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    // The Server prefix shows that the text came from the peer's error reply and not from the
    // driver.
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]no transaction");
}

// Uses the unconnected fixture, so dbc exists but has no server behind it until a test connects
// it.
class OptionsBeforeConnecting : public DriverTest {};

TEST_F(OptionsBeforeConnecting, OnlyTheLoginTimeoutAndTheServerAppliedOptionsAreAccepted) {
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 30), SQL_SUCCESS);
    uint32_t value = 0;
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_LOGIN_TIMEOUT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 30u);
    // This option has to be sent to a server, so without a connection it is refused and not stored
    // for later.
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_MAX_ROWS, 10), SQL_ERROR);
    ExpectRecord(env, dbc, nullptr, "08003", 1054, "connection not open");
    // Refused as well, although once connected the driver keeps the qualifier without sending a
    // frame.
    EXPECT_EQ(SQLSetConnectOption(dbc, SQL_CURRENT_QUALIFIER, reinterpret_cast<SQLULEN>("q")), SQL_ERROR);
    ExpectRecord(env, dbc, nullptr, "08003", 1054, "connection not open");
}

// The driver manager replays options set before a connect and ignores what
// the driver answers: autocommit off must not be lost on the way.
TEST_F(OptionsBeforeConnecting, AutocommitAndIsolationAreSentOnceConnectedAndAtEveryReconnect) {
    // No peer exists yet, so success here means only that the driver has recorded the values. They
    // are sent during the connect below.
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED), SQL_SUCCESS);
    uint32_t value = 9;
    ASSERT_EQ(SQLGetConnectOption(dbc, SQL_AUTOCOMMIT, &value), SQL_SUCCESS);
    EXPECT_EQ(value, 0u);
    ScriptedPeer peer;
    // One reply for the connect and one for each recorded option. All are queued first, because
    // ConnectToPeer returns only after the whole exchange.
    peer.Then(Send(ConnectReply()));
    peer.Then(Send(Reply(0)));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    // Frame 0 is the connect request, frame 1 autocommit and frame 2 the isolation level. Waiting
    // for three makes the indexes below valid.
    ASSERT_TRUE(peer.WaitForFrames(3));
    EXPECT_EQ(ToHex(peer.Frames()[1].bytes), ToHex(FromHex("02 00 00 00 1B 00 00 00")));
    EXPECT_EQ(ToHex(peer.Frames()[2].bytes), ToHex(FromHex("02 00 00 00 26 00 02 00")));

    // The disconnect is frame 3, so the second connect is frame 4 and its options are frames 5 and
    // 6.
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    peer.Then(Send(ConnectReply()));
    peer.Then(Send(Reply(0)));
    // This time the isolation level is refused. The connect must still succeed, with the server's
    // record attached, and must not drop the connection.
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("S1009", 0, "isolation level refused")));
    EXPECT_EQ(ConnectToPeer(peer), SQL_SUCCESS_WITH_INFO) << "connected, with the refusal";
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]isolation level refused");
    // Seven frames take in both options of the second connect. Frame 5 shows that autocommit off
    // was sent again without the application setting it anew.
    ASSERT_TRUE(peer.WaitForFrames(7));
    EXPECT_EQ(ToHex(peer.Frames()[5].bytes), ToHex(FromHex("02 00 00 00 1B 00 00 00")));
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << "the connection is open";
}

}  // namespace
