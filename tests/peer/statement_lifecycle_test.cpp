// Allocating, closing, freeing and naming statements against the scripted peer.
#include <gtest/gtest.h>

#include "base/memory.h"
#include "driver_fixture.h"

using namespace vpeer;

namespace {

using Lifecycle = ConnectedDriverTest;

// A request starts with a four-byte little-endian count of the bytes after the header and a
// two-byte code. The drop therefore reads as length 6, code 0F, statement 7 in four bytes and
// option 1 (SQL_DROP) in two. The allocation has no arguments, so its frame is six zero bytes.
TEST_F(Lifecycle, AllocateAndDropFrames) {
    SQLHSTMT stmt = Allocate(7);
    // Index 1 exists only once two frames are recorded, so the wait has to come before the look at
    // the allocation frame.
    ASSERT_TRUE(peer.WaitForFrames(2));
    EXPECT_EQ(peer.Frames()[1].bytes, FromHex("00 00 00 00 00 00"));
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(LastFrame().bytes, FromHex("06 00 00 00 0F 00 07 00 00 00 01 00"));
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_INVALID_HANDLE) << "the handle is gone";
}

// SQLCancel sends the same frame as SQL_CLOSE, with option 0. Options with no ODBC meaning are
// passed on unchanged rather than refused by the driver: 300 is 0x012C and goes out as 2C 01.
TEST_F(Lifecycle, CloseCancelAndUnknownOptionsReachTheServer) {
    SQLHSTMT stmt = Allocate(3);
    struct Case {
        SQLUSMALLINT option;
        bool cancel;
        const char* frame;
    } cases[] = {
        {SQL_CLOSE, false, "06 00 00 00 0F 00 03 00 00 00 00 00"},
        {0, true, "06 00 00 00 0F 00 03 00 00 00 00 00"},
        {4, false, "06 00 00 00 0F 00 03 00 00 00 04 00"},
        {300, false, "06 00 00 00 0F 00 03 00 00 00 2C 01"},
    };
    for (const Case& c : cases) {
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(c.cancel ? SQLCancel(stmt) : SQLFreeStmt(stmt, c.option), SQL_SUCCESS);
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(c.frame)));
    }
}

// Both options are settled inside the driver. No reply is scripted for them, and the unchanged
// frame count shows that nothing was asked of the peer.
TEST_F(Lifecycle, UnbindAndResetParamsSendNothingEvenWithoutAServer) {
    SQLHSTMT stmt = Allocate(3);
    size_t before = FrameCount();
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before);
}

TEST_F(Lifecycle, RefusedAllocationLeavesTheServerRecordOnTheConnection) {
    peer.Then(Send(Reply(-1, U32(0))));
    // The refusal carries no text, so this second reply answers the driver's follow-up request for
    // the error, the code 09 frame checked at the end.
    peer.Then(Send(ErrorReply("S1000", 55, "too many statements", "session.cpp", 88)));
    // A non-null start value proves that the failed call itself stores null in the handle.
    SQLHSTMT stmt = reinterpret_cast<SQLHSTMT>(1);
    EXPECT_EQ(SQLAllocStmt(dbc, &stmt), SQL_ERROR);
    EXPECT_EQ(stmt, nullptr);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1000");
    EXPECT_EQ(records[0].native, 55);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]too many statements");
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("04 00 00 00 09 00 00 00 00 00")));
}

// The driver may give up its handle only after the server has agreed to the drop. After a reply of
// -1 the handle must still carry the error record and accept a second drop.
TEST_F(Lifecycle, FailedDropLeavesAUsableStatement) {
    SQLHSTMT stmt = Allocate(5);
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("S1000", 1, "busy")));
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << "the handle still answers SQLError";
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]busy");
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
}

TEST_F(Lifecycle, CursorNamesAreSentTrimmedAndReturnedWithTheTextRule) {
    SQLHSTMT stmt = Allocate(2);
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLSetCursorName(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("C1  ")), SQL_NTS), SQL_SUCCESS);
    // Length 8 is four bytes of statement, two of text length and the two characters left once the
    // trailing blanks are cut.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("08 00 00 00 1D 00 02 00 00 00 02 00 43 31")));

    // max counts the terminator: the six characters of CURS_1 need 7, a max of 6 leaves room for
    // five, and a max of 1 for the terminator alone. A null buffer also gives the truncation
    // warning.
    struct Case {
        SQLSMALLINT max;
        bool buffer;
        SQLRETURN rc;
        std::string text;
    } cases[] = {
        {7, true, SQL_SUCCESS, "CURS_1"},
        {6, true, SQL_SUCCESS_WITH_INFO, "CURS_"},
        {1, true, SQL_SUCCESS_WITH_INFO, ""},
        {3, false, SQL_SUCCESS_WITH_INFO, "untouched"},
    };
    for (const Case& c : cases) {
        peer.Then(Send(Reply(0, Text("CURS_1"))));
        char name[16] = "untouched";
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetCursorName(stmt, c.buffer ? reinterpret_cast<SQLCHAR*>(name) : nullptr, c.max, &length);
        EXPECT_EQ(rc, c.rc) << c.max;
        // The full length is reported even when the text was cut or had no buffer.
        EXPECT_EQ(length, 6);
        EXPECT_EQ(std::string(name), c.text) << c.max;
        auto records = Records(env, dbc, stmt);
        if (c.rc == SQL_SUCCESS_WITH_INFO) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].state, "01004");
            EXPECT_EQ(records[0].native, 1041);
        } else {
            EXPECT_TRUE(records.empty());
        }
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("04 00 00 00 10 00 02 00 00 00")));
    }
}

TEST_F(Lifecycle, StatementCallsTheDriverDoesNotProvide) {
    SQLHSTMT stmt = Allocate(2);
    size_t before = FrameCount();
    EXPECT_EQ(SQLSetScrollOptions(stmt, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 1), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]SQLSetScrollOptions not implemented");
    EXPECT_EQ(FrameCount(), before);
}

TEST_F(Lifecycle, AReplyThatCannotBeHeldIsReadPastSoTheNextReplyIsRight) {
    SQLHSTMT stmt = Allocate(2);
    const std::string name(3000, 'n');
    // A handler answers however many requests arrive, which matters because a failed allocation
    // may stop a call before or after it has sent one.
    peer.OnRequest([&](const Frame&) { return Send(Reply(0, Text(name))); });
    for (unsigned long n = 1; n <= 12; ++n) {
        char out[4096];
        SQLSMALLINT length = 0;
        // Each round fails a different allocation, so the failure moves through the steps of the
        // call.
        vordo::ArmAllocationFailure(n);
        SQLRETURN failed = SQLGetCursorName(stmt, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length);
        // Disarmed before the checks, which allocate memory themselves.
        vordo::ArmAllocationFailure(0);
        if (failed == SQL_ERROR) {
            EXPECT_EQ(Records(env, dbc, stmt).at(0).state, "S1001") << n;
        }
        // Bytes of the first reply left unread would be taken for the start of this one, so a
        // complete name here proves the stream is still in step.
        ASSERT_EQ(SQLGetCursorName(stmt, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length), SQL_SUCCESS) << n;
        EXPECT_EQ(std::string(out), name) << "allocation " << n << " left the stream out of step";
    }
}

}  // namespace
