// Block fetch against a scripted peer that names the extension in its
// connect reply: the exact frames, what the driver serves from a block
// without asking the server, and the same frames as ever when the data
// source turns the extensions off.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// ODBC takes texts as non-const SQLCHAR*, so the const is cast away. The calls here only read the
// text, so literals can be passed.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kOffering[] = "vordad 1.0\nvordo-extensions: block-fetch/1 long-text/1";

const std::vector<ColumnSpec> kThreeColumns = {
    {"ID", SQL_INTEGER, 4, 10}, {"NAME", SQL_VARCHAR, 40, 40}, {"PHOTO", SQL_LONGVARBINARY, 1000, 1000}};

// Builds the values of one row of kThreeColumns. The photo carries a four-byte length ahead of its
// bytes, and an empty photo stands for NULL, so this helper cannot make a photo that is present
// but zero bytes long.
std::vector<Value> Row(int32_t id, const std::string& name, const std::string& photo = std::string()) {
    return {{1, Int32Bytes(id)}, {2, name}, {3, U32(static_cast<uint32_t>(photo.size())) + photo, photo.empty()}};
}

// The first block request of statement 4 for three columns: 16 rows
// within 256 KiB.
const char kFirstBlockRequest[] = "14 00 00 00 2D 00 04 00 00 00 03 00 01 00 02 00 03 00 10 00 00 00 00 00 04 00";

// Starts each test with a connection that offers both extensions and one allocated statement,
// which the peer numbers 4. Replies are served in the order they were queued, so each must be
// queued before the driver call that asks for it. A call with no reply queued ahead of it is
// expected to be answered from what the driver already holds.
class BlockFetching : public DriverTest {
protected:
    // Also called again by tests that need another version text or other keys. They disconnect
    // first, and stmt is then overwritten with the new connection's handle. The ASSERTs leave only
    // this helper, not the test that called it.
    void Connect(const std::string& version, const std::string& extraKeys) {
        peer.Then(Send(ConnectReply(version)));
        ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger", extraKeys), SQL_SUCCESS)
            << Describe(Records(env, dbc, nullptr));
        // The number in this reply is the statement number that later requests carry, seen as 04
        // 00 00 00 in the expected frames.
        peer.Then(Send(Reply(0, U32(4))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    void SetUp() override {
        // The base set-up comes first because Connect works on the environment and connection
        // handles of the base class.
        DriverTest::SetUp();
        Connect(kOffering, "");
    }
    // Leaves an open cursor with no row asked for yet. The columns come with the reply to the
    // prepare; each test queues its own replies for the fetches.
    void ExecuteThree() {
        peer.Then(Send(DescriptionReply(0, kThreeColumns)));
        ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME, PHOTO FROM T"), SQL_NTS), SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    }
    Frame LastFrame() const {
        auto frames = peer.Frames();
        // Calling back() on an empty vector is undefined, so an empty Frame stands in when nothing
        // has been sent.
        return frames.empty() ? Frame{} : frames.back();
    }
    size_t FrameCount() const { return peer.Frames().size(); }
    std::string Version() {
        char version[128] = {};
        SQLSMALLINT length = 0;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(SQLGetInfo(dbc, SQL_DBMS_VER, version, sizeof version, &length), SQL_SUCCESS);
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(strlen(version)));
        return version;
    }
    SQLULEN RowNumber() {
        // Starts at a number no test expects, so a call that succeeds without setting n is
        // noticed. While blocks are in use this sends nothing; with the one-row fetch it is a
        // request, and a reply must be queued first.
        SQLULEN n = 99;
        EXPECT_EQ(SQLGetStmtOption(stmt, SQL_ROW_NUMBER, &n), SQL_SUCCESS);
        return n;
    }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// The hand-written reply spells out the layout. Its size 5D is 93 bytes: result code 2, row count
// 4, two rows of 29, and 29 for the end code 100 with its record. A row is a value count, then for
// each value its column, a flag byte (1 for NULL), a four-byte length and the bytes.
TEST_F(BlockFetching, OneRequestServesTheRowsAndTheEndOfTheData) {
    EXPECT_EQ(Version(), "vordad 1.0") << "the application sees the version without the extensions";
    ExecuteThree();
    SQLINTEGER id = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    // Two rows, then the end of the data with the server's record.
    peer.Then(
        Send(FromHex("5D 00 00 00 00 00 02 00 00 00"
                     " 03 00 01 00 00 04 00 00 00 07 00 00 00 02 00 00 02 00 00 00 61 62 03 00 01 00 00 00 00"
                     " 03 00 01 00 00 04 00 00 00 08 00 00 00 02 00 00 02 00 00 00 63 64 03 00 01 00 00 00 00"
                     " 64 00 05 00 30 32 30 30 30 00 00 0C 00 6E 6F 20 6D 6F 72 65 20 72 6F 77 73 00 00 00 00")));
    size_t before = FrameCount();
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kFirstBlockRequest)));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(RowNumber(), 1u);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(id, 8);
    char name[8] = {};
    SQLLEN length = 0;
    // Columns 2 and 3 are not bound, yet the block request named all three columns, so their
    // values are already at hand.
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS);
    EXPECT_STREQ(name, "cd");
    EXPECT_EQ(SQLGetData(stmt, 3, SQL_C_BINARY, name, sizeof name, &length), SQL_SUCCESS);
    EXPECT_EQ(length, SQL_NULL_DATA);
    EXPECT_EQ(RowNumber(), 2u);
    // No further reply is queued: the end code and its record were kept from the block and are
    // reported once its rows are used up.
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "02000");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]no more rows");
    EXPECT_EQ(RowNumber(), 0u);
    EXPECT_EQ(FrameCount(), before + 1) << "rows, values, row numbers and the end came in one reply";

    // A fetch after the end asks the server again, as the one-row protocol does.
    peer.Then(Send(BlockReply({}, 100, "02000", 0, "no more rows")));
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
    EXPECT_EQ(FrameCount(), before + 2);
    EXPECT_EQ(LastFrame().code, 45);
}

// Each block used up without an end makes the next request ask for four times as many rows: 16,
// 64, 256. The third block brings only 3 of the 256, which is allowed, since a short block is not
// the end of the data.
TEST_F(BlockFetching, BlocksGrowAndTheCursorCloses) {
    ExecuteThree();
    struct Step {
        size_t rows;
        uint32_t asked;
    } steps[] = {{16, 16}, {64, 64}, {3, 256}};
    int32_t next = 1;
    for (const Step& s : steps) {
        std::vector<std::vector<Value>> rows;
        for (size_t i = 0; i < s.rows; ++i)
            rows.push_back(Row(next + static_cast<int32_t>(i), "n"));
        peer.Then(Send(BlockReply(rows)));
        for (size_t i = 0; i < s.rows; ++i, ++next) {
            // Reset for each row, so a value left over from the row before cannot pass the check.
            SQLINTEGER id = 0;
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
            ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
            ASSERT_EQ(id, next);
        }
        // SQLGetData sent nothing, so the last frame is still the request for this block.
        std::string elements = LastFrame().Elements();
        // Statement 4 bytes, column count 2, three column numbers 6, rows 4, byte limit 4: 20 in
        // all, with the row count at offset 12.
        ASSERT_EQ(elements.size(), 20u);
        EXPECT_EQ(ToHex(elements.substr(12, 4)), ToHex(U32(s.asked)));
    }
    // The number runs on across blocks: 16 + 64 + 3 = 83.
    EXPECT_EQ(RowNumber(), 83u);
    // Closed in the middle of a block: the next execution starts afresh.
    peer.Then(Send(BlockReply({Row(1, "a"), Row(2, "b")})));
    // Takes one row of two, so a row is still waiting in the driver when the cursor closes.
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0F 00 04 00 00 00 00 00")));
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    peer.Then(Send(BlockReply({Row(9, "z")})));
    SQLINTEGER id = 0;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(id, 9) << "no row of the closed cursor is served";
    // The block size starts over too: the request is for 16 rows again, not the 256 reached before
    // the close.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kFirstBlockRequest)));
}

TEST_F(BlockFetching, LongValuesInPiecesAndTruncationFromTheBlock) {
    ExecuteThree();
    std::string photo(100, 'x');
    // The pattern repeats every 26 bytes while pieces are 40 long, so a repeated or misplaced
    // piece would change the result. The second piece, for instance, starts at 'o'.
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<char>('a' + i % 26);
    peer.Then(Send(BlockReply({Row(1, "a long name", photo)})));
    char name[5] = {};
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS);
    // Five bytes hold four characters and the terminator, giving "a lo", while the length reports
    // the full 11 characters of the value.
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(name, "a lo");
    EXPECT_EQ(length, 11);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "01004");
    // Counted after the fetch, so any request made by the reads below would show.
    size_t frames = FrameCount();
    std::string read;
    char piece[40];
    SQLRETURN rc;
    // The 100 bytes come as 40, 40 and 20, and the call after the last piece returns
    // SQL_NO_DATA_FOUND, which ends the loop.
    while ((rc = SQLGetData(stmt, 3, SQL_C_BINARY, piece, sizeof piece, &length)) != SQL_NO_DATA_FOUND) {
        ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO);
        // The length is what was left before the call, not what was copied: 100, then 60, then 20.
        EXPECT_EQ(length, static_cast<SQLLEN>(photo.size() - read.size()));
        // Since the length can exceed the buffer, only the smaller of the two is appended.
        read.append(piece, static_cast<size_t>(length < SQLLEN(sizeof piece) ? length : SQLLEN(sizeof piece)));
    }
    EXPECT_EQ(read, photo);
    SQLINTEGER wrong = 0;
    // The name does not read as a date, so the conversion fails within the driver, with no
    // request.
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_DATE, &wrong, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(FrameCount(), frames) << "every value came with the block";
}

TEST_F(BlockFetching, AnErrorAtItsRowAndRowsetsAcrossBlocks) {
    ExecuteThree();
    peer.Then(Send(BlockReply({Row(1, "a")}, -1, "22012", 7, "division by zero")));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    // The error came with the block but is held back until the row before it has been served.
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "22012");
    EXPECT_EQ(records[0].native, 7);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]division by zero");
    EXPECT_EQ(RowNumber(), 0u);

    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    // Setting the option takes a reply of its own, queued ahead of the blocks.
    ASSERT_EQ(SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, 3), SQL_SUCCESS);
    SQLINTEGER ids[3] = {};
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, ids, 0, nullptr), SQL_SUCCESS);
    peer.Then(Send(BlockReply({Row(1, "a"), Row(2, "b")})));
    peer.Then(Send(BlockReply({Row(3, "c"), Row(4, "d")}, 100, "02000", 0, "no more rows")));
    SQLULEN fetched = 0;
    SQLUSMALLINT status[3] = {};
    // The first rowset needs three rows and the first block has two, so a second block is fetched
    // within the call. Row 4 and the end stay behind for the next rowset, which needs no reply.
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 1, &fetched, status), SQL_SUCCESS);
    EXPECT_EQ(fetched, 3u);
    // Checks values and order at once: 1 + 2 * 10 + 3 * 100 = 321.
    EXPECT_EQ(ids[0] + ids[1] * 10 + ids[2] * 100, 321);
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 1, &fetched, status), SQL_SUCCESS);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(status[1], SQL_ROW_NOROW);
    EXPECT_TRUE(Records(env, dbc, stmt).empty()) << "the end inside a rowset is no condition";
}

// Flag 2: the server could not send the value, and the bytes are its record.
std::string FailedValue(uint16_t column) {
    // The length adds up the record behind it: state 2 + 5, native code 2, message 2 + 12, an
    // empty text 2 + 0 and a final 2, 27 bytes. It must be changed along with the texts.
    return U16(column) + std::string(1, '\x02') + U32(2 + 5 + 2 + 2 + 12 + 2 + 0 + 2) + Text("22003") + U16(7) +
           Text("out of range") + Text("") + U16(0);
}

TEST_F(BlockFetching, AValueSentAsItsRecordFailsWhereTheOneRowFetchWould) {
    ExecuteThree();
    auto rowWithFailure = [](int32_t id) {
        // The flag bytes are built with a count because the literal "\0" would convert to an empty
        // string and shift all that follows.
        return U16(3) + U16(1) + std::string(1, '\0') + U32(4) + Int32Bytes(id) + FailedValue(2) + U16(3) +
               std::string(1, '\x01') + U32(0);
    };
    // Rows 1 and 2 both fail in column 2: unbound, the fetch succeeds and
    // SQLGetData fails; after that read failed the next fetch does not ask
    // for the column, so it succeeds too. Bound, the fetch fails.
    peer.Then(Send(ReplyFrame(U16(0) + U32(3) + rowWithFailure(1) + rowWithFailure(2) + rowWithFailure(3) + U16(0) +
                              Text("") + U16(0) + Text("") + Text("") + U16(0))));
    SQLINTEGER id = 0;
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char name[8];
    SQLLEN length = 0;
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "22003");
    EXPECT_EQ(records[0].native, 7);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]out of range");
    // The failure belongs to column 2 alone; the other values of the row can still be read.
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    // Bound while on row 2, so it first takes effect for row 3, whose failed value now fails the
    // fetch itself.
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "22003");
}

TEST_F(BlockFetching, AServerAtFaultEndsTheFetchWithoutALoop) {
    ExecuteThree();
    // Asking again after such a reply could go on forever, so the fetch must end with an error.
    peer.Then(Send(BlockReply({})));  // neither a row nor an end
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1000");
    // An end that is no outcome of a fetch, with and without rows.
    for (int16_t end : {int16_t(1), int16_t(99), int16_t(-2)}) {
        // The reply does hold a good row, but the end code is checked before any row is served, so
        // the first fetch already fails.
        peer.Then(Send(BlockReply({{{1, Int32Bytes(5)}}}, end)));
        EXPECT_EQ(SQLFetch(stmt), SQL_ERROR) << end;
        records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u) << end;
        EXPECT_EQ(records[0].state, "S1000") << end;
    }
    // A count of rows the reply does not hold: refused whole.
    peer.Then(Send(ReplyFrame(U16(0) + U32(2) + U16(0) + U16(0) + Text("") + U16(0) + Text("") + Text("") + U16(0))));
    // After the count of 2 come seven two-byte fields, enough for one row without values, the end
    // and its record. Two such rows would need eight, so the reply runs out before its end.
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
}

// A text over 65535 bytes goes whole in the long form when offered; the
// base protocol's refusal of it stays for a server that does not offer it
// (long_text_test.cpp) and with Extensions=No (below).
TEST_F(BlockFetching, LongTextsGoWholeInTheirOwnForm) {
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    // Only long-text is offered here, so the long form is shown not to depend on block fetch.
    Connect("vordad 1.0\nvordo-extensions: long-text/1", "");
    // 8 + 70000 + 1 = 70009 bytes, more than a two-byte length can express.
    const std::string text = "SELECT '" + std::string(70000, 'q') + "'";
    struct Case {
        uint16_t code;
        std::function<SQLRETURN()> call;
        // Direct execution adds a parameter count, here zero; prepare has nothing after the text.
        std::string parameters;  // after the text
    } cases[] = {
        {46, [&] { return SQLPrepare(stmt, Sql(text.c_str()), SQL_NTS); }, ""},
        {47, [&] { return SQLExecDirect(stmt, Sql(text.c_str()), static_cast<SQLINTEGER>(text.size())); }, U16(0)},
    };
    for (const Case& c : cases) {
        peer.Then(Send(DescriptionReply(0, {{"C", SQL_VARCHAR, 70000, 70000}})));
        ASSERT_EQ(c.call(), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
        // Copied now, before the close below sends a frame of its own.
        Frame f = LastFrame();
        EXPECT_EQ(f.code, c.code);
        // The 14 bytes are size, code, statement and a four-byte text length. The size leaves out
        // itself and the code: 4 + 4 + 70009 = 70017 for the prepare, and 2 more for direct
        // execution.
        EXPECT_EQ(ToHex(f.bytes.substr(0, 14)),
                  ToHex(U32(static_cast<uint32_t>(4 + 4 + text.size() + c.parameters.size())) + U16(c.code) + U32(4) +
                        U32(static_cast<uint32_t>(text.size()))));
        EXPECT_EQ(f.bytes.substr(14, text.size()), text);
        EXPECT_EQ(ToHex(f.bytes.substr(14 + text.size())), ToHex(c.parameters));
        SQLSMALLINT columns = 0;
        EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
        EXPECT_EQ(columns, 1);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
    // A text within the base protocol's bound keeps its base form.
    peer.Then(Send(DescriptionReply(0, {{"C", SQL_INTEGER, 4, 10}})));
    ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(LastFrame().code, 23);
}

// Turned off, or not offered: the one-row protocol's frames, as ever.
TEST_F(BlockFetching, ExtensionsNoAndAServerOfferingNothingSendTheFetchOfOneRow) {
    // Three ways to end up without extensions: switched off by key, no extension line at all, and
    // a line naming only an unknown extension and a block-fetch whose version is no number. The
    // last column is the version the application should see.
    struct Case {
        const char* version;
        const char* keys;
        const char* shown;
    } cases[] = {
        {kOffering, "Extensions = No\n", "vordad 1.0"},
        {"Vorda 3.1", "", "Vorda 3.1"},
        {"vordad 1.0\nvordo-extensions: row-bundles/3 block-fetch/x", "", "vordad 1.0"},
    };
    peer.Then(Send(Reply(0)));
    // Dropped here so that each pass begins without a statement; the end of the loop drops the one
    // its own Connect allocated.
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
        Connect(c.version, c.keys);
        EXPECT_EQ(Version(), c.shown);
        ExecuteThree();
        peer.Then(Send(RowReply({})));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0D 00 04 00 00 00 00 00")));
        // Without blocks the driver asks the server for the row number, hence the queued reply and
        // the request with code 18.
        peer.Then(Send(Reply(0, U32(1))));
        EXPECT_EQ(RowNumber(), 1u);
        EXPECT_EQ(LastFrame().code, 18);
        std::string longText = "SELECT '" + std::string(70000, 'q') + "'";
        EXPECT_EQ(SQLExecDirect(stmt, Sql(longText.c_str()), SQL_NTS), SQL_ERROR) << "refused as ever";
        // That row number request is still the last frame, so the long text was refused before
        // anything went out.
        EXPECT_EQ(LastFrame().code, 18) << "nothing sent";
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    }
}

}  // namespace
