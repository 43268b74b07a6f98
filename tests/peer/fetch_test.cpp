// Describing results, fetching rows and reading column values against the
// scripted peer: which columns each request names, what reaches the buffers.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "base/memory.h"
#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// ODBC's prototypes take a writable SQLCHAR*, so the const of the literal is cast away here. That
// holds only as long as the callee reads the text; writing to a literal is undefined.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// The tests below use column numbers that are the 1-based positions in this list, so a new or
// moved entry changes their meaning. The three kinds matter too: ID has a fixed size, NAME is text
// of varying length, and PHOTO is a long value whose bytes travel behind a four-byte length.
const std::vector<ColumnSpec> kThreeColumns = {
    {"ID", SQL_INTEGER, 4, 10}, {"NAME", SQL_VARCHAR, 40, 40}, {"PHOTO", SQL_LONGVARBINARY, 1000, 1000}};

// Each test queues the peer's replies first and makes the ODBC call afterwards, so the order of
// the Then calls has to match the order of the requests the driver sends. A reply whose result is
// not 0 (-1, 1 or 100) is followed in the script by an ErrorReply. What the driver sent is checked
// through LastFrame and FrameCount, what it delivered through the bound buffers and the diagnostic
// records.
class Fetching : public ConnectedDriverTest {
protected:
    // The base class has to connect before a statement can be allocated on the connection. The 4
    // is the statement number the expected frames carry as "04 00 00 00", so the hex strings below
    // depend on it.
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        stmt = Allocate(4);
    }
    // It executes as well as prepares: the first reply answers the description, the second the
    // execution. On return a cursor is open with no row fetched yet. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void PrepareThree() {
        peer.Then(Send(DescriptionReply(0, kThreeColumns)));
        ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME, PHOTO FROM T"), SQL_NTS), SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    }
    // Demands exactly one record, left by the last call, and it must come from the driver itself:
    // the client prefix is fixed here. Tests of the server's errors and warnings therefore compare
    // the records on their own. The size is asserted before records[0] is touched, so an empty
    // list ends the helper instead of indexing past the end.
    void ExpectRecord(const char* state, SQLINTEGER native, const std::string& text) {
        auto records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, state);
        EXPECT_EQ(records[0].native, native);
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]" + text);
    }
    // The -99 shows up in the caller's comparison if the driver succeeds without writing a number.
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    SQLLEN Attribute(SQLUSMALLINT icol, SQLUSMALLINT type) {
        SQLLEN n = -99;
        EXPECT_EQ(SQLColAttributes(stmt, icol, type, nullptr, 0, nullptr, &n), SQL_SUCCESS);
        return n;
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// Without a result the number of columns is an ordinary answer, 0, while describing a column or
// asking for its attributes is a cursor state error. That includes SQL_COLUMN_COUNT, although it
// asks for the same number. No reply is queued, so all of this has to be answered without the
// peer.
TEST_F(Fetching, NoResultSetBeforeAnyPrepare) {
    SQLSMALLINT n = -1;
    EXPECT_EQ(SQLNumResultCols(stmt, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(SQLNumResultCols(stmt, nullptr), SQL_ERROR);
    ExpectRecord("S1000", 1072, "NULL pointer in argument pccol");
    SQLCHAR name[8];
    EXPECT_EQ(SQLDescribeCol(stmt, 1, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
    ExpectRecord("24000", 1006, "result set does not exist");
    SQLLEN value = 0;
    EXPECT_EQ(SQLColAttributes(stmt, 0, SQL_COLUMN_COUNT, nullptr, 0, nullptr, &value), SQL_ERROR);
    ExpectRecord("24000", 1006, "result set does not exist");
}

TEST_F(Fetching, DescribeColumnsAndTheNameRule) {
    PrepareThree();
    // max counts the terminator. "NAME" has four characters, so 5 bytes hold it whole, 4 leave
    // room for "NAM" and 1 for the terminator alone. The length comes back as 4 in all three
    // cases, which tells an application how much room it needs.
    struct Case {
        SQLSMALLINT max;
        SQLRETURN rc;
        const char* name;
    } cases[] = {{5, SQL_SUCCESS, "NAME"}, {4, SQL_SUCCESS_WITH_INFO, "NAM"}, {1, SQL_SUCCESS_WITH_INFO, ""}};
    for (const Case& c : cases) {
        char name[16] = "untouched";
        SQLSMALLINT length = 0, type = 0, scale = -1, nullable = -1;
        // All bits are set beforehand so that a write of four bytes would be noticed: 40 stored in
        // the low half alone would read back as 0xFFFFFFFF00000028 on a 64-bit little-endian
        // build.
        SQLULEN precision = ~SQLULEN(0);
        EXPECT_EQ(SQLDescribeCol(stmt, 2, reinterpret_cast<SQLCHAR*>(name), c.max, &length, &type, &precision, &scale,
                                 &nullable),
                  c.rc);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(length, 4);
        EXPECT_EQ(type, SQL_VARCHAR);
        EXPECT_EQ(precision, 40u) << "the length for text, all eight bytes";
        EXPECT_EQ(scale, 0);
        EXPECT_EQ(nullable, SQL_NULLABLE);
    }
    // The numbers just below and just above the valid range of 1 to 3. The record checked after
    // the loop is the one for column 4, because the second call replaces what the first one left.
    for (SQLUSMALLINT icol : {0, 4})
        EXPECT_EQ(SQLDescribeCol(stmt, icol, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
    ExpectRecord("S1002", 1044, "column number out of range");
}

TEST_F(Fetching, ColumnAttributes) {
    PrepareThree();
    // The first entry asks about column 7 of three: the column count does not depend on the column
    // number, so no range error is due. The length of column 2 is left out because it changes with
    // the fetched value, which has its own test below.
    struct Number {
        SQLUSMALLINT icol, type;
        SQLLEN value;
    } numbers[] = {
        {7, SQL_COLUMN_COUNT, 3},
        {1, SQL_COLUMN_TYPE, SQL_INTEGER},
        {1, SQL_COLUMN_LENGTH, 4},
        {2, SQL_COLUMN_PRECISION, 40},
        {1, SQL_COLUMN_NULLABLE, SQL_NULLABLE},
        {1, SQL_COLUMN_UNSIGNED, 0},
        {2, SQL_COLUMN_UNSIGNED, 1},
        {1, SQL_COLUMN_MONEY, 0},
        {1, SQL_COLUMN_UPDATABLE, SQL_ATTR_READONLY},
        {1, SQL_COLUMN_AUTO_INCREMENT, 0},
        {2, SQL_COLUMN_CASE_SENSITIVE, 1},
        {3, SQL_COLUMN_CASE_SENSITIVE, 0},
        {1, SQL_COLUMN_SEARCHABLE, SQL_SEARCHABLE},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(Attribute(n.icol, n.type), n.value) << "attribute " << n.type;

    // The qualifier is a real answer that happens to be empty: the buffer must change from
    // "untouched" to "" and the length from -1 to 0, unlike an attribute that leaves its outputs
    // alone.
    struct Text {
        SQLUSMALLINT icol, type;
        const char* value;
    } texts[] = {
        {2, SQL_COLUMN_NAME, "NAME"},
        {1, SQL_COLUMN_TYPE_NAME, "INTEGER"},
        {3, SQL_COLUMN_TYPE_NAME, "LONGVARBINARY"},
        {1, SQL_COLUMN_QUALIFIER_NAME, ""},
        {2, SQL_COLUMN_LABEL, "NAME"},
    };
    for (const Text& t : texts) {
        char text[32] = "untouched";
        SQLSMALLINT length = -1;
        EXPECT_EQ(SQLColAttributes(stmt, t.icol, t.type, text, sizeof text, &length, nullptr), SQL_SUCCESS);
        EXPECT_STREQ(text, t.value) << "attribute " << t.type;
        EXPECT_EQ(length, static_cast<SQLSMALLINT>(strlen(t.value)));
    }

    // With no buffer at all the text counts as truncated, yet the full length is still reported.
    // An application can use this to ask for the size first.
    SQLSMALLINT length = -1;
    EXPECT_EQ(SQLColAttributes(stmt, 2, SQL_COLUMN_NAME, nullptr, 0, &length, nullptr), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 4);
    ExpectRecord("01004", 1041, "data truncated");

    // Attribute number 19 succeeds without an answer. Text, length and number are all preset, so
    // that a write to any of the three outputs is noticed.
    char untouched[8] = "same";
    SQLLEN number = 77;
    length = 77;
    EXPECT_EQ(SQLColAttributes(stmt, 1, 19, untouched, sizeof untouched, &length, &number), SQL_SUCCESS);
    EXPECT_STREQ(untouched, "same");
    EXPECT_EQ(number, 77);
    EXPECT_EQ(length, 77);

    // Column 0 is refused even for the count, which accepted column 7 above. The bookmark check
    // therefore comes before the attribute is looked at.
    EXPECT_EQ(SQLColAttributes(stmt, 0, SQL_COLUMN_COUNT, nullptr, 0, nullptr, &number), SQL_ERROR);
    ExpectRecord("S1C00", 1061, "bookmarks not supported yet");
    EXPECT_EQ(SQLColAttributes(stmt, 4, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &number), SQL_ERROR);
    ExpectRecord("S1002", 1044, "column number out of range");
}

// For VARCHAR, SQL_COLUMN_LENGTH is the size of the current value and not the declared 40: 0
// before the first row, then 12 for "Ada Lovelace". The INTEGER column stays at 4 throughout. The
// buffer has 41 bytes, the declared 40 and the terminator, so truncation plays no part.
TEST_F(Fetching, VarcharLengthFollowsTheDeliveredValue) {
    PrepareThree();
    EXPECT_EQ(Attribute(2, SQL_COLUMN_LENGTH), 0) << "before a value";
    char name[41];
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS);
    peer.Then(Send(RowReply({{2, "Ada Lovelace"}})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_STREQ(name, "Ada Lovelace");
    EXPECT_EQ(length, 12);
    EXPECT_EQ(Attribute(2, SQL_COLUMN_LENGTH), 12);
    EXPECT_EQ(Attribute(1, SQL_COLUMN_LENGTH), 4);
}

// A fetch names the bound columns and those SQLGetData read on the row before. Reading is what
// counts, whether or not it needed a request: row 2 reads the name the fetch brought along, so row
// 3 asks for it again; row 3 leaves it unread, so row 4 asks for column 1 alone.
TEST_F(Fetching, ColumnVectorAcrossRowsWithGetData) {
    PrepareThree();
    SQLINTEGER id = 0;
    SQLLEN idLength = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, &idLength), SQL_SUCCESS);
    char name[16];
    SQLLEN nameLength = 0;

    struct Row {
        std::vector<uint16_t> requested;
        bool readName;
        bool nameRequestSent;
    } rows[] = {
        {{1}, true, true},       // first row: SQLGetData fetches column 2 itself
        {{1, 2}, true, false},   // the fetch brought column 2 along
        {{1, 2}, false, false},  // read on the row before: requested, then not read
        {{1}, true, true},       // not read on the row before: fetched by itself again
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(++n));
        std::vector<Value> values = {{1, Int32Bytes(n)}};
        // The scripted row holds exactly the columns the request is expected to name, so the name
        // arrives with the row only on rows 2 and 3.
        if (r.requested.size() > 1)
            values.push_back({2, "name " + std::to_string(n)});
        peer.Then(Send(RowReply(values)));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(RequestedColumns(LastFrame()), r.requested);
        EXPECT_EQ(id, n);
        if (!r.readName)
            continue;
        // Counted after the fetch, so that the difference below shows the requests of SQLGetData
        // alone.
        size_t before = FrameCount();
        if (r.nameRequestSent)
            peer.Then(Send(ColumnReply({2, "name " + std::to_string(n)})));
        ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength), SQL_SUCCESS);
        EXPECT_EQ(std::string(name), "name " + std::to_string(n));
        EXPECT_EQ(FrameCount(), before + (r.nameRequestSent ? 1 : 0));
        // The expected frame reads: six bytes of content, code 17 (hex 11), statement 4, column 2.
        if (r.nameRequestSent) {
            EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 11 00 04 00 00 00 02 00")));
        }
    }

    // The 100 is SQL_NO_DATA_FOUND. The end of the data is scripted like a failure, with an error
    // record behind it, but that record is empty.
    peer.Then(Send(Reply(100, U16(0))));
    peer.Then(Send(ErrorReply("", 0, "")));
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
}

// With no binding the cursor still has to move on the server, so the request goes out with a
// column count of zero, the last two bytes of the frame.
TEST_F(Fetching, NothingBoundSendsAnEmptyVector) {
    PrepareThree();
    peer.Then(Send(RowReply({})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0D 00 04 00 00 00 00 00")));
}

// Two independent outcomes in one row. The NULL is visible only in the length, since the 5 stays
// in the buffer. The text is cut to the five characters that fit before the terminator, and its
// length gives the full 12. The truncation alone turns the result into a success with info.
TEST_F(Fetching, BoundValuesTruncationAndNull) {
    PrepareThree();
    char name[6] = "?????";
    SQLLEN nameLength = 0;
    SQLINTEGER id = 5;
    SQLLEN idLength = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, &idLength), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength), SQL_SUCCESS);
    peer.Then(Send(RowReply({{1, "", true}, {2, "Grace Hopper"}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
    ExpectRecord("01004", 1041, "data truncated");
    EXPECT_EQ(idLength, SQL_NULL_DATA);
    EXPECT_EQ(id, 5) << "a NULL leaves the buffer alone";
    EXPECT_STREQ(name, "Grace");
    EXPECT_EQ(nameLength, 12);

    // Unbinding column 2 stops its delivery; a never bound column unbinds quietly.
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, nullptr, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 3, SQL_C_BINARY, nullptr, 0, nullptr), SQL_SUCCESS);
    peer.Then(Send(RowReply({{1, Int32Bytes(9)}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(RequestedColumns(LastFrame()), std::vector<uint16_t>{1});
    EXPECT_EQ(id, 9);
}

// Values are matched to columns by the number they carry, not by their place in the reply. A
// number the result does not have fails the whole fetch, even when a good value for column 1 comes
// first. The three numbers tried are zero, one past the last column, and the largest a 16-bit
// number can hold.
TEST_F(Fetching, RepliesInAnyOrderAndUnknownColumns) {
    PrepareThree();
    SQLINTEGER id = 0;
    char name[16] = "";
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, nullptr), SQL_SUCCESS);
    peer.Then(Send(RowReply({{2, "second"}, {1, Int32Bytes(1)}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(id, 1);
    EXPECT_STREQ(name, "second");
    for (uint16_t unknown : {0, 4, 65535}) {
        peer.Then(Send(RowReply({{1, Int32Bytes(2)}, {unknown, "x"}})));
        EXPECT_EQ(SQLFetch(stmt), SQL_ERROR) << unknown;
        ExpectRecord("S1000", 3028, "server sent a value for a column the result lacks");
    }
}

// At the time of the binding no description exists, so SQLBindCol cannot check the type against
// the column; the conversion is chosen when a value arrives. Despite its name, photoSize is bound
// to column 1: the INTEGER 250 becomes 250.0f, and the length is the size of the float.
TEST_F(Fetching, BindingBeforePrepareTakesEffectWithTheResult) {
    float photoSize = 0;
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_FLOAT, &photoSize, sizeof photoSize, &length), SQL_SUCCESS);
    PrepareThree();
    peer.Then(Send(RowReply({{1, Int32Bytes(250)}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(RequestedColumns(LastFrame()), std::vector<uint16_t>{1});
    EXPECT_EQ(photoSize, 250.0f);
    EXPECT_EQ(length, 4);
}

// A binding kept across results converts by each result's own SQL type.
TEST_F(Fetching, OneBindingAcrossResultsOfOtherTypes) {
    char value[16] = {};
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_DEFAULT, value, sizeof value, &length), SQL_SUCCESS);
    PrepareThree();
    peer.Then(Send(RowReply({{1, Int32Bytes(250)}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLINTEGER number = 0;
    // The buffer is a plain char array, so the number is copied out rather than read through a
    // cast pointer, which could break alignment and aliasing rules.
    memcpy(&number, value, sizeof number);
    EXPECT_EQ(number, 250);
    EXPECT_EQ(length, 4);
    // SQL_CLOSE drops the cursor but not the bindings, which is what the second half relies on.
    // The same SQL_C_DEFAULT then means text, because column 1 of the new result is a VARCHAR.
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    const std::vector<ColumnSpec> text = {{"NAME", SQL_VARCHAR, 40, 40}};
    // SQLExecDirect is answered by this one reply, where prepare and execute take two.
    peer.Then(Send(DescriptionReply(0, text)));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT NAME FROM T"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(RowReply({{1, "abc"}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_STREQ(value, "abc");
    EXPECT_EQ(length, 3);
}

// The row arrives without values, so a permitted read would have to ask the server; the unchanged
// frame count shows that the arguments are checked before that. The cases separate a known C type
// the column cannot be converted to ("22005") from a C type the driver does not accept for any
// column ("S1003"). Both share the native code 1027, so only the state tells them apart.
TEST_F(Fetching, GetDataRefusalsSendNothing) {
    PrepareThree();
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    size_t before = FrameCount();
    char buffer[32];
    SQLLEN length = 0;
    struct Case {
        SQLUSMALLINT icol;
        SQLSMALLINT cType;
        const char* state;
        SQLINTEGER native;
        const char* text;
    } cases[] = {
        {0, SQL_C_CHAR, "S1C00", 1061, "bookmarks not supported yet"},
        {4, SQL_C_CHAR, "S1002", 1044, "column number out of range"},
        {1, SQL_C_DATE, "22005", 1027, "invalid conversion requested"},
        {3, SQL_C_LONG, "22005", 1027, "invalid conversion requested"},
        {2, 2, "S1003", 1027, "program type out of range"},
        {1, SQL_C_GUID, "S1003", 1027, "program type out of range"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SQLGetData(stmt, c.icol, c.cType, buffer, sizeof buffer, &length), SQL_ERROR);
        ExpectRecord(c.state, c.native, c.text);
    }
    EXPECT_EQ(FrameCount(), before);
}

// SQLBindCol accepts the type without complaint and the error appears when a value has to be
// converted. A row is queued because the fetch reaches the server first, unlike SQLGetData, which
// refuses such a type before sending.
TEST_F(Fetching, AFetchIntoAnUndeliverableTypeFails) {
    PrepareThree();
    char buffer[8];
    ASSERT_EQ(SQLBindCol(stmt, 1, 3, buffer, sizeof buffer, nullptr), SQL_SUCCESS);
    peer.Then(Send(RowReply({{1, Int32Bytes(1)}})));
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    ExpectRecord("S1003", 1027, "program type out of range");
}

// A long value read in pieces: each SQLGetData continues where the last one
// stopped and reports what remained; after the last piece, no data.
TEST_F(Fetching, LongValuesInPieces) {
    PrepareThree();
    const std::string text = "The quick brown fox jumps";  // 25 bytes
    // The length has to be given: the data starts with a zero byte, and a string built from the
    // bare literal would be empty.
    const std::string bytes = std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 11);
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);

    // length is what remained before the call, not what the call delivered. Text gives one byte of
    // the buffer to the terminator: 10 bytes take 9 characters, so 25 goes to 16 and then to 7,
    // which fits. Binary has no terminator: 4 bytes at a time take 11 to 7 and then to 3. The
    // prefix U32(11) is neither delivered nor counted. With no data left the length is not
    // written, hence the -99.
    struct Piece {
        SQLRETURN rc;
        SQLLEN length;
        std::string data;
    };
    struct Case {
        SQLUSMALLINT icol;
        SQLSMALLINT cType;
        SQLLEN bufferLength;
        std::string value;
        std::vector<Piece> pieces;
    } cases[] = {
        {2,
         SQL_C_CHAR,
         10,
         text,
         {{SQL_SUCCESS_WITH_INFO, 25, "The quick"},
          {SQL_SUCCESS_WITH_INFO, 16, " brown fo"},
          {SQL_SUCCESS, 7, "x jumps"},
          {SQL_NO_DATA_FOUND, -99, ""}}},
        {3,
         SQL_C_BINARY,
         4,
         U32(11) + bytes,
         {{SQL_SUCCESS_WITH_INFO, 11, bytes.substr(0, 4)},
          {SQL_SUCCESS_WITH_INFO, 7, bytes.substr(4, 4)},
          {SQL_SUCCESS, 3, bytes.substr(8)},
          {SQL_NO_DATA_FOUND, -99, ""}}},
        {2, SQL_C_CHAR, 100, "short", {{SQL_SUCCESS, 5, "short"}, {SQL_NO_DATA_FOUND, -99, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.icol));
        // A single reply for all the pieces: after the first call the driver has to serve the rest
        // from the value it kept.
        peer.Then(Send(ColumnReply({c.icol, c.value})));
        size_t before = FrameCount();
        for (const Piece& p : c.pieces) {
            char buffer[128];
            // The filling makes the terminator check meaningful, since a zero found behind the
            // text must have been written by the call. The data is compared by size because the
            // binary pieces contain zero bytes.
            memset(buffer, '#', sizeof buffer);
            SQLLEN length = -99;
            EXPECT_EQ(SQLGetData(stmt, c.icol, c.cType, buffer, c.bufferLength, &length), p.rc);
            EXPECT_EQ(length, p.length);
            if (p.rc == SQL_NO_DATA_FOUND)
                continue;
            EXPECT_EQ(std::string(buffer, p.data.size()), p.data);
            if (c.cType == SQL_C_CHAR) {
                EXPECT_EQ(buffer[p.data.size()], '\0');
            }
        }
        EXPECT_EQ(FrameCount(), before + 1) << "one request for all the pieces";
    }
}

// The driver keeps its place in one column at a time. Reading column 1 in between gives up the
// place in column 2, so the next read of column 2 sends a new request and starts at "abcde" with
// the full length of 10, not at "fghij".
TEST_F(Fetching, PiecesStartOverOnAnotherColumnAndAfterAFetch) {
    PrepareThree();
    char buffer[6];
    SQLLEN length = 0;
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    peer.Then(Send(ColumnReply({2, "abcdefghij"})));
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(buffer, "abcde");
    peer.Then(Send(ColumnReply({1, Int32Bytes(3)})));
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
    EXPECT_STREQ(buffer, "3");
    peer.Then(Send(ColumnReply({2, "abcdefghij"})));
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(buffer, "abcde") << "from the beginning again";
    EXPECT_EQ(length, 10);

    // The next row's fetch requests column 2 and starts it over.
    peer.Then(Send(RowReply({{2, "ABCDEFGHIJ"}})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(buffer, "ABCDE");
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
    EXPECT_STREQ(buffer, "FGHIJ");
    // Ten characters less the five already read. "FGHIJ" and its terminator fill the six bytes
    // exactly, which is not a truncation.
    EXPECT_EQ(length, 5);
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_NO_DATA_FOUND);
}

// A fetched row's unbound values serve SQLGetData only while the row is
// current: after the cursor goes, a new description or a failed fetch, the
// value comes from the server again.
TEST_F(Fetching, NothingOfAGoneRowIsHandedOut) {
    PrepareThree();
    // Each leave function queues the replies its own calls need and ends with the fetched row
    // gone. The statement is not executed again between cases: the driver sends the next fetch
    // regardless, and the script answers it.
    struct Case {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"closed",
         [&] {
             peer.Then(Send(Reply(0)));
             ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
         }},
        {"cancelled",
         [&] {
             peer.Then(Send(Reply(0)));
             ASSERT_EQ(SQLCancel(stmt), SQL_SUCCESS);
         }},
        {"described anew",
         [&] {
             peer.Then(Send(DescriptionReply(0, kThreeColumns)));
             ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME, PHOTO FROM T"), SQL_NTS), SQL_SUCCESS);
         }},
        {"a failed fetch",
         [&] {
             peer.Then(Send(Reply(-1, U16(0))));
             peer.Then(Send(ErrorReply("S1000", 1, "gone")));
             ASSERT_EQ(SQLFetch(stmt), SQL_ERROR);
         }},
    };
    char buffer[16];
    SQLLEN length = 0;
    // Each read makes the next fetch bring the column along.
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    peer.Then(Send(ColumnReply({2, "read"})));
    ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value on the row is "kept" and the one the server gives later is "fresh", so a read
        // served from the old row is recognised by its text as well as by the absent request. The
        // "fresh" read at the end of a pass also makes the next pass's fetch name column 2.
        peer.Then(Send(RowReply({{2, "kept"}})));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        ASSERT_EQ(RequestedColumns(LastFrame()), std::vector<uint16_t>{2});
        c.leave();
        size_t before = FrameCount();
        peer.Then(Send(ColumnReply({2, "fresh"})));
        ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
        EXPECT_STREQ(buffer, "fresh");
        EXPECT_EQ(FrameCount(), before + 1);
    }
}

// Both values are fetched by SQLGetData itself. A NULL is a plain success that writes only the
// length and leaves "keep" in the buffer.
TEST_F(Fetching, GetDataOfNullAndNumbers) {
    PrepareThree();
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char buffer[8] = "keep";
    SQLLEN length = 0;
    peer.Then(Send(ColumnReply({2, "", true})));
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
    EXPECT_EQ(length, SQL_NULL_DATA);
    EXPECT_STREQ(buffer, "keep");

    // The double is merely eight bytes of room. A buffer length of 0 does no harm for a type of
    // fixed size, and the four bytes written are copied out to be read as an integer.
    SQLDOUBLE d = 0;
    peer.Then(Send(ColumnReply({1, Int32Bytes(-17)})));
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_DEFAULT, &d, 0, &length), SQL_SUCCESS);
    SQLINTEGER asLong = 0;
    memcpy(&asLong, &d, sizeof asLong);
    EXPECT_EQ(asLong, -17) << "SQL_C_DEFAULT of INTEGER is a long";
    EXPECT_EQ(length, 4);
}

// The server sends the count in four bytes, while SQLLEN may have eight. 0xFFFFFFFF has to arrive
// as -1 and not as 4294967295, so the sign must be carried over when the value is widened.
TEST_F(Fetching, RowCountAndServerErrors) {
    PrepareThree();
    peer.Then(Send(Reply(0, U32(5))));
    SQLLEN rows = -99;
    EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("04 00 00 00 19 00 04 00 00 00")));
    peer.Then(Send(Reply(0, U32(0xFFFFFFFF))));
    EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, -1) << "sign-extended into all eight bytes";
    // A reply is queued although the call fails, because the count is requested before the null
    // pointer is reported. Left unused, this reply would go to the fetch below.
    peer.Then(Send(Reply(0, U32(5))));
    EXPECT_EQ(SQLRowCount(stmt, nullptr), SQL_ERROR);
    ExpectRecord("S1000", 1072, "NULL pointer in argument pcrow");

    peer.Then(Send(Reply(-1, U16(0))));
    peer.Then(Send(ErrorReply("24000", 1006, "invalid cursor state")));
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]invalid cursor state");
}

// A warning from the server comes with a complete reply: the row, the value
// and the count still reach the application, with the server's record.
TEST_F(Fetching, ServerWarningsStillDeliver) {
    PrepareThree();
    SQLINTEGER id = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    // ExpectRecord cannot be used here, as it expects the client's prefix and these records come
    // from the server.
    auto expectWarning = [&](const char* text) {
        auto records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].message, std::string("[QTX][Vorda ODBC Server]") + text);
    };
    // The second argument of RowReply, like that of ColumnReply below, is the result the reply
    // carries: 1 is SQL_SUCCESS_WITH_INFO. The warning's text follows as a reply of its own.
    peer.Then(Send(RowReply({{1, Int32Bytes(31)}}, 1)));
    peer.Then(Send(ErrorReply("01000", 5, "row warning")));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(id, 31);
    expectWarning("row warning");

    char name[16] = "";
    SQLLEN length = 0;
    peer.Then(Send(ColumnReply({2, "Linus"}, 1)));
    peer.Then(Send(ErrorReply("01000", 5, "value warning")));
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(name, "Linus");
    expectWarning("value warning");

    SQLLEN rows = 0;
    peer.Then(Send(Reply(1, U32(3))));
    peer.Then(Send(ErrorReply("01000", 5, "count warning")));
    EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(rows, 3);
    expectWarning("count warning");
}

// The refusal needs neither a result nor the server: the statement here has not even been
// prepared, and nothing is sent.
TEST_F(Fetching, PositionedOperationsAreNotProvided) {
    size_t before = FrameCount();
    EXPECT_EQ(SQLSetPos(stmt, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE), SQL_ERROR);
    ExpectRecord("S1C00", 3028, "SQLSetPos not implemented");
    EXPECT_EQ(FrameCount(), before);
}

// Allocations of the driver's own steps fail: building what a cursor's
// fetches reuse, loading and converting values read in pieces. Each failure
// is an "S1001" error, never a crash or a success with missing data; once
// built, a fetch of a row no longer than the ones before allocates nothing.
// (Failures inside the exchange are the exchange's own tests.)
TEST_F(Fetching, MemoryFailuresWhileFetchingAndReading) {
    PrepareThree();
    // Longer than the 100-byte buffer, so that each value takes several SQLGetData calls.
    const std::string name(300, 'n');
    // Built before any failure is armed: the peer's thread allocates too.
    const std::string row = RowReply({{1, Int32Bytes(8)}, {2, name}}), column = ColumnReply({2, name}), done = Reply(0),
                      error = ErrorReply("S1000", 1, "unexpected");
    // Replies are chosen by request code instead of being queued, because the number of requests
    // depends on which allocation fails. The codes are 13 for a fetch, 17 for one column, 11 for
    // execute and 15 for close. Any other request gets an error, which makes the test fail.
    peer.OnRequest([&](const Frame& f) {
        return Send(f.code == 13 ? row : f.code == 17 ? column : f.code == 11 || f.code == 15 ? done : error);
    });
    SQLINTEGER id = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, nullptr), SQL_SUCCESS);
    char buffer[100];
    SQLLEN length = 0;
    // The first row reads column 2 so that every later fetch requests it;
    // the second is the first to do so.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);
    }
    vordo::ArmAllocationFailure(~0ul);  // counts, never fails
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(vordo::AllocationCount(), 0u) << "a fetch like the one before allocates nothing";
    vordo::ArmAllocationFailure(0);
    ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);

    // A new cursor's first fetch builds its request and the room of the row.
    bool fetched = false;
    // Each pass makes the n-th allocation of a first fetch fail. If that fetch needs k
    // allocations, passes 1 to k end in an error and pass k + 1 succeeds without reaching its
    // n-th, which ends the loop. The bound of 100 only stops a loop that would not end, and the
    // check of fetched below reports that case.
    for (unsigned long n = 1; n < 100 && !fetched; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // What a cursor has built is reused by its later fetches, so every pass needs a new one.
        // Closing and executing happen before the failure is armed, which confines it to SQLFetch.
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
        vordo::ArmAllocationFailure(n);
        SQLRETURN rc = SQLFetch(stmt);
        // Reading the count comes before disarming. A success with reached true would mean that an
        // allocation failed and the driver said nothing.
        bool reached = vordo::AllocationCount() >= n;
        // Disarmed before the records are read, so that the calls which check the outcome cannot
        // fail themselves.
        vordo::ArmAllocationFailure(0);
        if (rc == SQL_SUCCESS) {
            fetched = true;
            EXPECT_FALSE(reached) << "a failed allocation went unreported";
            id = 0;
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
            EXPECT_EQ(id, 8);
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            auto records = Records(env, dbc, stmt);
            ASSERT_EQ(records.size(), 1u) << Describe(records);
            EXPECT_EQ(records[0].state, "S1001");
        }
        // Read again, so that the next cursor's fetch keeps the value too.
        ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);
        // The full 300 and not a remainder: after a failed fetch too, the value is read from its
        // beginning.
        EXPECT_EQ(length, 300);
    }
    EXPECT_TRUE(fetched);

    bool completed = false;
    // The same search for SQLGetData. The fetch runs with no failure armed and brings column 2
    // along, so the failure can only strike while the kept value is loaded, converted or handed
    // out in pieces. A new row each time starts the value over after a pass that stopped halfway.
    for (unsigned long n = 1; n < 100 && !completed; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        size_t frames = FrameCount();
        vordo::ArmAllocationFailure(n);
        std::string got;
        SQLRETURN rc;
        int calls = 0;
        // Each truncated piece holds 99 characters, so the 300 come as 99, 99, 99 and 3. The loop
        // appends the first three; the last returns SQL_SUCCESS and ends it, which is why the
        // comparison below adds the buffer once more. The limit of ten calls guards against a
        // driver that never finishes.
        while ((rc = SQLGetData(stmt, 2, SQL_C_CHAR, buffer, sizeof buffer, &length)) == SQL_SUCCESS_WITH_INFO &&
               ++calls < 10)
            got += buffer;
        vordo::ArmAllocationFailure(0);
        if (rc == SQL_SUCCESS) {
            completed = true;
            EXPECT_EQ(got + buffer, name);
            EXPECT_EQ(FrameCount(), frames) << "the kept value needs no request";
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            auto records = Records(env, dbc, stmt);
            ASSERT_EQ(records.size(), 1u) << Describe(records);
            EXPECT_EQ(records[0].state, "S1001");
        }
    }
    EXPECT_TRUE(completed);
}

}  // namespace
