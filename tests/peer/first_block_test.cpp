// Executions that bring the first block of their result, against a scripted
// peer that names first-block: the exact frames, a result read whole from
// the execution's reply, and the close request left out only for a cursor
// the server closed itself, its answers after the close kept.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kOffering[] = "vordad 1.0\nvordo-extensions: block-fetch/1 long-text/1 first-block/1";

const std::vector<ColumnSpec> kOneInteger = {{"N", SQL_INTEGER, 4, 10}};
const std::vector<ColumnSpec> kNoColumns;

std::vector<Value> Row(int32_t n) { return {{1, Int32Bytes(n)}}; }

// SELECT 1 as a direct execution of statement 4 asking for 16 rows within
// 256 KiB, and the prepared statement's execution.
const char kSelectOne[] = "18 00 00 00 31 00 04 00 00 00 08 00 53 45 4C 45 43 54 20 31 00 00 10 00 00 00 00 00 04 00";
const char kExecute[] = "0E 00 00 00 32 00 04 00 00 00 00 00 10 00 00 00 00 00 04 00";
// Its reply: no row count, the row of 1, the end with its record.
const char kOneRowAndTheEnd[] =
    "34 00 00 00 00 00 FF FF FF FF 01 00 00 00 01 00 01 00 00 04 00 00 00 01 00 00 00"
    " 64 00 05 00 30 32 30 30 30 00 00 0C 00 6E 6F 20 6D 6F 72 65 20 72 6F 77 73 00 00 00 00";
const char kClose[] = "06 00 00 00 0F 00 04 00 00 00 00 00";
const char kDrop[] = "06 00 00 00 0F 00 04 00 00 00 01 00";

class FirstBlock : public DriverTest {
protected:
    void Connect(const std::string& version) {
        peer.Then(Send(ConnectReply(version)));
        ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger", ""), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(4))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    void SetUp() override {
        DriverTest::SetUp();
        Connect(kOffering);
    }
    void Prepare() {
        peer.Then(Send(DescriptionReply(0, kOneInteger)));
        ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT N FROM T"), SQL_NTS), SQL_SUCCESS);
    }
    // Fetches every row to the end; the values read.
    std::vector<int32_t> ReadAll() {
        std::vector<int32_t> values;
        SQLRETURN rc;
        while ((rc = SQLFetch(stmt)) == SQL_SUCCESS) {
            SQLINTEGER n = 0;
            EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &n, 0, nullptr), SQL_SUCCESS);
            values.push_back(n);
        }
        EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
        return values;
    }
    Frame LastFrame() const {
        auto frames = peer.Frames();
        return frames.empty() ? Frame{} : frames.back();
    }
    size_t FrameCount() const { return peer.Frames().size(); }
    std::string Error() { return Describe(Records(env, dbc, stmt)); }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(FirstBlock, SelectOneIsOneRequestFromExecutionToClose) {
    size_t before = FrameCount();
    peer.Then(Send(FirstBlockReply(&kOneInteger, -1, {Row(1)}, 100, "02000", 0, "no more rows")));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kSelectOne)));
    SQLLEN count = 0;
    ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(ReadAll(), std::vector<int32_t>{1});
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]no more rows");
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(FrameCount(), before + 1) << "the execution's reply brought the row and the end; the server closed";

    // What a close changes is asked after the close that was left out.
    peer.Then(Send(Reply(0)));
    peer.Then(Send(Reply(0, U32(0xFFFFFFFF))));
    ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    auto frames = peer.Frames();
    ASSERT_EQ(frames.size(), before + 3);
    EXPECT_EQ(ToHex(frames[before + 1].bytes), ToHex(FromHex(kClose)));
    EXPECT_EQ(frames[before + 2].code, 25);
    // The close went once: the next request goes alone.
    peer.Then(Send(Reply(0, U32(0xFFFFFFFF))));
    ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before + 4);
}

// Parameters still bound from an earlier statement, one of them at
// execution: a text without markers goes as it would with none bound, and
// brings its first block.
TEST_F(FirstBlock, BindingsATextHasNoMarkersForLeaveItsRequestAlone) {
    SQLINTEGER n = 5;
    SQLLEN atExecution = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, &atExecution),
              SQL_SUCCESS);
    Prepare();
    peer.Then(Send(FromHex(kOneRowAndTheEnd)));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kExecute)));
    EXPECT_EQ(ReadAll(), std::vector<int32_t>{1});
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    peer.Then(Send(FirstBlockReply(&kOneInteger, -1, {Row(1)}, 100, "02000", 0, "no more rows")));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kSelectOne)));
    EXPECT_EQ(ReadAll(), std::vector<int32_t>{1});
}

TEST_F(FirstBlock, APreparedStatementRunAgainNeedsNoClose) {
    Prepare();
    size_t before = FrameCount();
    for (int i = 0; i < 3; ++i) {
        peer.Then(Send(FromHex(kOneRowAndTheEnd)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kExecute)));
        EXPECT_EQ(ReadAll(), std::vector<int32_t>{1});
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
    EXPECT_EQ(FrameCount(), before + 3) << "the execution closes the earlier cursor on the server itself";
    // A statement dropped still goes to the server.
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kDrop)));
}

TEST_F(FirstBlock, TheCursorOpenAfterTheBlockIsClosedByRequest) {
    // The block ended at its row count: the cursor goes on, and the later
    // blocks grow from the first one's size.
    std::vector<std::vector<Value>> rows;
    for (int32_t n = 1; n <= 16; ++n)
        rows.push_back(Row(n));
    peer.Then(Send(FirstBlockReply(&kOneInteger, -1, rows)));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
    size_t before = FrameCount();
    for (int32_t n = 1; n <= 16; ++n) {
        SQLINTEGER value = 0;
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &value, 0, nullptr), SQL_SUCCESS);
        ASSERT_EQ(value, n);
    }
    EXPECT_EQ(FrameCount(), before);
    peer.Then(Send(BlockReply({Row(17)})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes),
              ToHex(FromHex("10 00 00 00 2D 00 04 00 00 00 01 00 01 00 40 00 00 00 00 00 04 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kClose)));
}

// An end code that is no outcome of a fetch is the server's fault, as in a
// block request's reply: never handed to the application as a return code.
TEST_F(FirstBlock, AnEndThatIsNoOutcomeOfAFetchIsAnInternalError) {
    for (int16_t end : {5, 1, 99, 2}) {
        SCOPED_TRACE(end);
        peer.Then(Send(FirstBlockReply(&kOneInteger, -1, {Row(1)}, end, "01000", 0, "odd")));
        ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
        EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS) << "the row before the end is delivered";
        EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
        auto records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].state, "S1000");
        EXPECT_EQ(records[0].native, 3028);
        // A reply with an end is one of a server that closed its cursor.
        size_t before = FrameCount();
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
        EXPECT_EQ(FrameCount(), before);
    }
}

TEST_F(FirstBlock, AFailureAtTheFirstRowAndARowOverTheBudget) {
    peer.Then(Send(FirstBlockReply(&kOneInteger, -1, {}, -1, "22012", 7, "division by zero")));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
    size_t before = FrameCount();
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "22012");
    EXPECT_EQ(records[0].native, 7);
    // After the failure the server answers as at the end of its cursor.
    peer.Then(Send(BlockReply({}, 100, "02000", 0, "no more rows")));
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(LastFrame().code, 45);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before + 1) << "no close for a cursor closed at its failure";

    // A row larger than the budget comes alone, whole, and the cursor goes on.
    const std::vector<ColumnSpec> text = {{"T", SQL_LONGVARBINARY, 1u << 20, 1u << 20}};
    std::string big(300 * 1024, 'q');
    peer.Then(Send(FirstBlockReply(&text, -1, {{{1, U32(static_cast<uint32_t>(big.size())) + big}}})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT T FROM BIG"), SQL_NTS), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    std::string read(big.size(), '\0');
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_BINARY, &read[0], SQLLEN(read.size()), &length), SQL_SUCCESS);
    EXPECT_EQ(length, SQLLEN(big.size()));
    EXPECT_TRUE(read == big) << "the row came whole";
    peer.Then(Send(BlockReply({}, 100, "02000", 0, "no more rows")));
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kClose))) << "the end came by block request: the cursor was open";
}

TEST_F(FirstBlock, AnInsertHasItsRowCountAndAFailedExecutionItsRecord) {
    peer.Then(Send(FirstBlockReply(&kNoColumns, 3, {})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("INSERT INTO T SELECT * FROM U"), SQL_NTS), SQL_SUCCESS) << Error();
    size_t before = FrameCount();
    SQLLEN count = 0;
    ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(SQLRowCount(stmt, nullptr), SQL_ERROR);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before) << "the count came with the execution; there is no cursor to close";

    // Refused: its elements are empty and the error request follows, as
    // for any refused request; nothing of the earlier result is kept.
    peer.Then(Send(Reply(-1, FromHex("00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"))));
    peer.Then(Send(ErrorReply("42000", 1, "syntax error")));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELEC 1"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(LastFrame().code, 9);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "42000");
    peer.Then(Send(Reply(0, U32(0xFFFFFFFF))));
    ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(LastFrame().code, 25) << "the count of the insert is gone";

    // Nor does a prepare that fails leave the count of the run before it.
    peer.Then(Send(FirstBlockReply(&kNoColumns, 3, {})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("DELETE FROM T"), SQL_NTS), SQL_SUCCESS) << Error();
    peer.Then(Send(Reply(-1, U16(0))));
    peer.Then(Send(ErrorReply("42000", 1, "syntax error")));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELEC 1"), SQL_NTS), SQL_ERROR);
    peer.Then(Send(Reply(0, U32(0xFFFFFFFF))));
    ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(LastFrame().code, 25);
    EXPECT_EQ(count, -1);
}

// A prepared statement run again without a close: the server replaces its
// cursor, and so does the driver. Nothing of the row read before is served,
// and the new cursor is read by either fetch call.
TEST_F(FirstBlock, ARunAgainWithoutACloseHoldsNothingOfTheRunBefore) {
    Prepare();
    peer.Then(Send(FirstBlockReply(nullptr, -1, {Row(1), Row(2)})));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
    SQLULEN fetched = 0;
    SQLUSMALLINT status[1] = {};
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 1, &fetched, status), SQL_SUCCESS) << Error();
    SQLINTEGER n = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &n, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(n, 1);

    peer.Then(Send(FirstBlockReply(nullptr, -1, {Row(7)}, 100, "02000", 0, "no more rows")));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kExecute)));
    size_t before = FrameCount();
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &n, 0, nullptr), SQL_ERROR) << "the new cursor is on no row yet";
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "24000");
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &n, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(FrameCount(), before) << "the row and the end came with the execution";
}

// Values at execution keep the base execution request; a server that names
// first-block without block-fetch, or Extensions=No, never sees the new codes.
TEST_F(FirstBlock, OtherPathsKeepTheBaseRequests) {
    struct Case {
        const char* version;
        const char* keys;
    } cases[] = {
        {kOffering, "Extensions=No\n"},
        {"vordad 1.0\nvordo-extensions: long-text/1 first-block/1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
        peer.Then(Send(ConnectReply(c.version)));
        ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger", c.keys), SQL_SUCCESS);
        peer.Then(Send(Reply(0, U32(4))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        peer.Then(Send(DescriptionReply(0, kOneInteger)));
        ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("10 00 00 00 0A 00 04 00 00 00 08 00 53 45 4C 45 43 54 "
                                                          "20 31 00 00")));
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kClose)));
    }
}

TEST_F(FirstBlock, AValueAtExecutionKeepsTheBaseRequest) {
    SQLINTEGER value = 5;
    SQLLEN atExecution = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &value, 0, &atExecution),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT ?"), SQL_NTS), SQL_NEED_DATA);
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    ASSERT_EQ(SQLPutData(stmt, &value, 0), SQL_SUCCESS);
    peer.Then(Send(DescriptionReply(0, kOneInteger)));
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << Error();
    EXPECT_EQ(LastFrame().code, 10);
}

}  // namespace
