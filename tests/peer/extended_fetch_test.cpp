// Rowsets against the scripted peer: SQLExtendedFetch fetches each row of a
// rowset with its own fetch request and lays the values out in the bound
// arrays, column-wise or row-wise; the status array and the count say what
// each call brought, and what they answer with no result. And SQLMoreResults,
// which ends the one result.
#include <cstddef>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// Runs multi-row fetches through the ODBC entry points while a scripted peer plays the server. A
// test queues the peer's replies first, then makes the call that uses them up in that order, and
// finally compares the return code, the diagnostic records, the bound buffers and the frames the
// driver sent. The fixture's helpers queue the replies for preparing, executing, one row or the
// end of the data on one shared statement, so their order in a test is the order of the exchanges.
// Frame counts taken around a call show whether it reached the server at all.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Columns are numbered from 1 in list order, so ID is 1 and NAME is 2 in SQLBindCol, in the row
// replies and in the request frames.
const std::vector<ColumnSpec> kTwoColumns = {{"ID", SQL_INTEGER, 4, 10}, {"NAME", SQL_VARCHAR, 40, 40}};

// The fetch request of statement 4 naming columns 1 and 2.
const char* kFetchBoth = "0A 00 00 00 0D 00 04 00 00 00 02 00 01 00 02 00";

// SetUp stops at an allocated statement. Each test calls Execute itself, because SQLMoreResults
// must also be tried on a statement without a result.
class Rowsets : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        // The 4 comes back as 04 00 00 00 in the expected frames, so changing it here means
        // changing those bytes too.
        stmt = Allocate(4);
    }
    // Two exchanges: the prepare is answered with the column description, the execute with a bare
    // success. A failing ASSERT leaves only this helper, and the test body would still run on.
    void Execute() {
        peer.Then(Send(DescriptionReply(0, kTwoColumns)));
        ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME FROM T"), SQL_NTS), SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    }
    // Setting this option costs a request, hence the queued reply. SQL_BIND_TYPE, set further
    // down, gets no reply in the script.
    void RowsetSize(SQLULEN rows) {
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, rows), SQL_SUCCESS);
    }
    // Queues a row with both columns. Tests that need a NULL or only some of the columns build
    // their RowReply themselves.
    void Row(int32_t id, const std::string& name) { peer.Then(Send(RowReply({{1, Int32Bytes(id)}, {2, name}}))); }
    // The code 100 is SQL_NO_DATA_FOUND. As with the other nonzero codes in these scripts, an
    // error reply has to follow it; this one is empty and leaves no diagnostic record behind.
    void EndOfData() {
        peer.Then(Send(Reply(100, U16(0))));
        peer.Then(Send(ErrorReply("", 0, "")));
    }
    // Keeps only fetch requests (code 13) from index `from` on, so that other traffic, such as
    // asking for the server's error, does not disturb the count of requests per row.
    std::vector<std::string> FetchFramesSince(size_t from) const {
        std::vector<std::string> out;
        auto frames = peer.Frames();
        for (size_t i = from; i < frames.size(); ++i) {
            if (frames[i].code == 13)
                out.push_back(ToHex(frames[i].bytes));
        }
        return out;
    }
    // Newest first, as SQLError returns them.
    std::vector<std::string> States() { return StatesOf(Records(env, dbc, stmt)); }
    // Separate from States so that a test which also checks the messages can read the records once
    // and take the states from that copy.
    static std::vector<std::string> StatesOf(const std::vector<DiagRecord>& records) {
        std::vector<std::string> out;
        for (const DiagRecord& r : records)
            out.push_back(r.state);
        return out;
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

using Status = std::vector<SQLUSMALLINT>;

// Five rows in rowsets of three: two rowsets, then the end of the data.
TEST_F(Rowsets, ThreeRowsAtATimeOverFiveRowsColumnWise) {
    Execute();
    RowsetSize(3);
    SQLINTEGER ids[3] = {};
    SQLLEN idLengths[3] = {};
    char names[3][16] = {};
    SQLLEN nameLengths[3] = {};
    // A fixed-size C type's elements are its size apart, whatever cbValueMax says.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, ids, 100, idLengths), SQL_SUCCESS);
    // For character data the buffer length is also the distance between elements: 16 bytes, so row
    // 2 is written to names[1].
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, names, sizeof names[0], nameLengths), SQL_SUCCESS);

    // One SQLExtendedFetch call: the rows the peer will deliver, whether the end of the data
    // follows them, and the outcome expected.
    struct Call {
        std::vector<std::pair<int32_t, std::string>> rows;
        bool end;
        SQLRETURN rc;
        SQLULEN count;
        Status status;
    } calls[] = {
        {{{1, "one"}, {2, "two"}, {3, "three"}},
         false,
         SQL_SUCCESS,
         3,
         {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_SUCCESS}},
        {{{4, "four"}, {5, "five"}}, true, SQL_SUCCESS, 2, {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_NOROW}},
        {{}, true, SQL_NO_DATA_FOUND, 0, {SQL_ROW_NOROW, SQL_ROW_NOROW, SQL_ROW_NOROW}},
    };
    int n = 0;
    for (const Call& c : calls) {
        SCOPED_TRACE("rowset " + std::to_string(++n));
        for (const auto& r : c.rows)
            Row(r.first, r.second);
        if (c.end)
            EndOfData();
        size_t before = FrameCount();
        // Starts at a wrong value, so that the 0 expected of the last call must really have been
        // written.
        SQLULEN count = 99;
        // 0xBEEF is none of the expected statuses. An element the driver skipped would show,
        // including those of rows that do not exist.
        Status status(3, 0xBEEF);
        EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, status.data()), c.rc);
        if (c.rc == SQL_SUCCESS) {
            EXPECT_TRUE(States().empty()) << "an end inside the rowset is no condition";
        }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(status, c.status);
        // One request per row, the same one each time; at the end, one more.
        size_t requests = c.rows.size() + (c.end ? 1 : 0);
        // The three calls send 3, 2 + 1 = 3 and 0 + 1 = 1 requests. The last one shows that the
        // driver asks the server again even after it has seen the end.
        EXPECT_EQ(FetchFramesSince(before), std::vector<std::string>(requests, ToHex(FromHex(kFetchBoth))));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(ids[i], c.rows[i].first);
            EXPECT_EQ(idLengths[i], 4);
            EXPECT_STREQ(names[i], c.rows[i].second.c_str());
            EXPECT_EQ(nameLengths[i], SQLLEN(c.rows[i].second.size()));
        }
    }
    // The 3 was stored by the first rowset; the second wrote only ids[0] and ids[1].
    EXPECT_EQ(ids[2], 3) << "a row past the end leaves its element alone";
}

TEST_F(Rowsets, RowWiseBindingNullsAndTruncation) {
    Execute();
    RowsetSize(2);
    // One row of the application's array. With sizeof(Line) as the bind type, both the value and
    // the length addresses advance by the whole structure from one row to the next.
    struct Line {
        SQLINTEGER id;
        SQLLEN idLength;
        char name[6];
        SQLLEN nameLength;
    } lines[2];
    memset(lines, 0, sizeof lines);
    // A value to lose: row 1 brings a NULL for this column, which must touch only the length.
    lines[0].id = 77;
    ASSERT_EQ(SQLSetStmtOption(stmt, SQL_BIND_TYPE, sizeof(Line)), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &lines[0].id, 0, &lines[0].idLength), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, lines[0].name, sizeof lines[0].name, &lines[0].nameLength), SQL_SUCCESS);
    // The third member marks the value as NULL, which Row cannot express.
    peer.Then(Send(RowReply({{1, "", true}, {2, "Ada"}})));
    Row(2, "Grace Hopper");
    SQLULEN count = 0;
    Status status(2, 0xBEEF);
    EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, status.data()), SQL_SUCCESS_WITH_INFO);
    // One record for the whole call: only "Grace Hopper" is cut, to five characters and a
    // terminator in name[6].
    EXPECT_EQ(States(), std::vector<std::string>{"01004"});
    EXPECT_EQ(count, 2u);
    // Truncation is a warning, so the cut row still counts as SQL_ROW_SUCCESS.
    EXPECT_EQ(status, (Status{SQL_ROW_SUCCESS, SQL_ROW_SUCCESS}));
    EXPECT_EQ(lines[0].idLength, SQL_NULL_DATA);
    EXPECT_EQ(lines[0].id, 77) << "a NULL leaves the buffer alone";
    EXPECT_STREQ(lines[0].name, "Ada");
    EXPECT_EQ(lines[0].nameLength, 3);
    EXPECT_EQ(lines[1].id, 2);
    EXPECT_EQ(lines[1].idLength, 4);
    EXPECT_STREQ(lines[1].name, "Grace");
    // The full length before truncation, not the five characters stored.
    EXPECT_EQ(lines[1].nameLength, 12);
}

// A row that cannot be delivered is marked and the others still come; the
// call fails only when no row of the rowset could be delivered.
TEST_F(Rowsets, ErrorsPerRow) {
    Execute();
    RowsetSize(3);
    // A signed char ends at 127, so 300, 400 and 500 cannot be delivered while 5 and 7 can.
    signed char tiny[3] = {};
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_TINYINT, tiny, 50, nullptr), SQL_SUCCESS);
    // In the first call one row of three fails: a warning, with 01S01 added after the row's own
    // 22003 and therefore read first. In the second both rows fail: an error without 01S01. The
    // count includes failed rows, giving 3 and 2.
    struct Call {
        std::vector<int32_t> ids;
        bool end;
        SQLRETURN rc;
        SQLULEN count;
        Status status;
        std::vector<std::string> states;
    } calls[] = {
        {{5, 300, 7},
         false,
         SQL_SUCCESS_WITH_INFO,
         3,
         {SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS},
         {"01S01", "22003"}},
        {{400, 500}, true, SQL_ERROR, 2, {SQL_ROW_ERROR, SQL_ROW_ERROR, SQL_ROW_NOROW}, {"22003", "22003"}},
    };
    for (const Call& c : calls) {
        for (int32_t id : c.ids)
            peer.Then(Send(RowReply({{1, Int32Bytes(id)}})));
        if (c.end)
            EndOfData();
        SQLULEN count = 0;
        Status status(3, 0xBEEF);
        EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, status.data()), c.rc);
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(status, c.status);
    }
    // Still the value from the first call, since the 400 that failed for this element in the
    // second stored nothing.
    EXPECT_EQ(tiny[0], 5);
    EXPECT_EQ(tiny[2], 7) << "elements one byte apart";
}

// The server refuses the second row: the first stays fetched, the second
// is marked with the server's record, and the rowset ends there.
TEST_F(Rowsets, AServerFailureInsideARowsetKeepsTheRowsBefore) {
    Execute();
    RowsetSize(3);
    SQLINTEGER ids[3] = {};
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, ids, 0, nullptr), SQL_SUCCESS);
    peer.Then(Send(RowReply({{1, Int32Bytes(1)}})));
    // Answers the request for the second row. No reply is queued for a third, because the driver
    // stops asking after a refusal.
    peer.Then(Send(Reply(-1, U16(0))));
    peer.Then(Send(ErrorReply("S1000", 9, "engine failure")));
    SQLULEN count = 0;
    Status status(3, 0xBEEF);
    EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, status.data()), SQL_SUCCESS_WITH_INFO);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(StatesOf(records), (std::vector<std::string>{"01S01", "S1000"}));
    // The prefix tells who raised the record: the driver adds the general "error in row" itself
    // and passes on the server's text below it.
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]error in row");
    EXPECT_EQ(records[1].message, "[QTX][Vorda ODBC Server]engine failure");
    // The refused row is counted; the third, never asked for, is not.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(status, (Status{SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_NOROW}));
    EXPECT_EQ(ids[0], 1);

    // Failing on the first row, the call fails as SQLFetch would.
    peer.Then(Send(Reply(-1, U16(0))));
    peer.Then(Send(ErrorReply("S1000", 9, "engine failure")));
    EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, status.data()), SQL_ERROR);
    // No 01S01 here, as no row came before the failure.
    EXPECT_EQ(States(), std::vector<std::string>{"S1000"});
}

TEST_F(Rowsets, RefusalsSendNothing) {
    Execute();
    // Taken after Execute, so that only the refused calls can change the count.
    size_t before = FrameCount();
    SQLULEN count = 0;
    const SQLUSMALLINT types[] = {SQL_FETCH_FIRST,
                                  SQL_FETCH_LAST,
                                  SQL_FETCH_PRIOR,
                                  SQL_FETCH_ABSOLUTE,
                                  SQL_FETCH_RELATIVE,
                                  SQL_FETCH_BOOKMARK,
                                  0,
                                  99};
    // SQL_FETCH_NEXT is the one type the driver takes. Exactly one record per round also shows
    // that records do not pile up from call to call.
    for (SQLUSMALLINT type : types) {
        EXPECT_EQ(SQLExtendedFetch(stmt, type, 1, &count, nullptr), SQL_ERROR) << type;
        auto records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].state, "S1106");
        EXPECT_EQ(records[0].native, 1062);
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]fetch type out of range");
    }
    EXPECT_EQ(FrameCount(), before);
}

// One cursor is read with one of the two fetch calls, until it is closed.
TEST_F(Rowsets, TheTwoFetchCallsDoNotMixOnOneCursor) {
    Execute();
    // Nothing is bound, so the row reply carries no values.
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    size_t before = FrameCount();
    EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(States(), std::vector<std::string>{"S1010"});
    EXPECT_EQ(FrameCount(), before);

    peer.Then(Send(Reply(0)));
    // Closing ends the hold of SQLFetch on the cursor. The statement stays prepared, and a new
    // execute is enough to use the other call.
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    peer.Then(Send(RowReply({})));
    EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, nullptr, nullptr), SQL_SUCCESS) << "null outputs";
    before = FrameCount();
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    EXPECT_EQ(States(), std::vector<std::string>{"S1010"});
    EXPECT_EQ(FrameCount(), before);
}

// SQLGetData reads the server's current row: the rowset's row when it has
// one, the last of several otherwise, which it refuses to hand out.
TEST_F(Rowsets, GetDataOnARowsetOfOneRowOnly) {
    Execute();
    peer.Then(Send(RowReply({})));
    SQLULEN count = 0;
    SQLUSMALLINT status = 0;
    // The rowset size was never set, so it is one row and a single status variable is enough.
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, &status), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0D 00 04 00 00 00 00 00")))
        << "the same request as SQLFetch";
    char name[16] = "";
    peer.Then(Send(ColumnReply({2, "one"})));
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(name, "one");
    // The next row brings the column read on this one, as SQLFetch does.
    peer.Then(Send(RowReply({{2, "two"}})));
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, &status), SQL_SUCCESS);
    EXPECT_EQ(RequestedColumns(LastFrame()), std::vector<uint16_t>{2});
    size_t before = FrameCount();
    // Served from the value that came with the fetch; no column reply is queued for it.
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(name, "two");
    EXPECT_EQ(FrameCount(), before);

    RowsetSize(2);
    peer.Then(Send(RowReply({})));
    peer.Then(Send(RowReply({})));
    SQLUSMALLINT statuses[2];
    ASSERT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, statuses), SQL_SUCCESS);
    before = FrameCount();
    // Refused before any request goes out, although the same call worked while the rowset had one
    // row.
    EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, nullptr), SQL_ERROR);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1C00");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]SQLGetData on a rowset of more than one row not supported");
    EXPECT_EQ(FrameCount(), before);
}

// SQL_RD_OFF: the cursor moves, no value is asked for or delivered.
TEST_F(Rowsets, RetrieveDataOffMovesWithoutValues) {
    Execute();
    // Both variables hold values that a delivery would overwrite. The column is bound, and still
    // the request below names no column.
    SQLINTEGER id = 77;
    SQLLEN length = 5;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &id, 0, &length), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLSetStmtOption(stmt, SQL_RETRIEVE_DATA, SQL_RD_OFF), SQL_SUCCESS);
    peer.Then(Send(RowReply({})));
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0D 00 04 00 00 00 00 00")));
    EXPECT_EQ(id, 77);
    EXPECT_EQ(length, 5);
}

// SQLMoreResults after the one result closes what is left of its cursor
// and says there is no other; with no result open it answers at once,
// with nothing sent, however often an application asks.
TEST_F(Rowsets, MoreResultsClosesAnOpenResultAndElseSendsNothing) {
    const char* kClose = "06 00 00 00 0F 00 04 00 00 00 00 00";
    struct Case {
        const char* what;
        std::function<void()> before;
        bool closes;
    } cases[] = {
        {"nothing executed", [] {}, false},
        {"prepared only",
         [this] {
             peer.Then(Send(DescriptionReply(0, kTwoColumns)));
             ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME FROM T"), SQL_NTS), SQL_SUCCESS);
         },
         false},
        {"executed and read",
         [this] {
             Execute();
             peer.Then(Send(RowReply({})));
             ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
         },
         true},
        {"closed by the application",
         [this] {
             Execute();
             peer.Then(Send(Reply(0)));
             ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
         },
         false},
        {"a count, no result set",
         [this] {
             peer.Then(Send(DescriptionReply(0, {})));
             ASSERT_EQ(SQLExecDirect(stmt, Sql("DELETE FROM T"), SQL_NTS), SQL_SUCCESS);
         },
         false},
        {"a failed execution",
         [this] {
             peer.Then(Send(DescriptionReply(-1, {})));
             peer.Then(Send(ErrorReply("S0002", 1, "no table T")));
             ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT ID FROM T"), SQL_NTS), SQL_ERROR);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        size_t before = FrameCount();
        if (c.closes)
            peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
        EXPECT_TRUE(States().empty());
        ASSERT_EQ(FrameCount(), before + (c.closes ? 1 : 0));
        if (c.closes) {
            EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex(kClose)));
        }
        // Asked again, the result is gone: nothing more goes.
        EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA_FOUND);
        EXPECT_EQ(FrameCount(), before + (c.closes ? 1 : 0));
    }

    // A close the server refuses is the call's error.
    Execute();
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("S1000", 3, "close failed")));
    EXPECT_EQ(SQLMoreResults(stmt), SQL_ERROR);
    EXPECT_EQ(States(), std::vector<std::string>{"S1000"});
}

// Before a result (or after its close) SQLExtendedFetch has nothing to
// fetch: "S1010" with nothing sent, rows and status untouched.
TEST_F(Rowsets, ExtendedFetchWithoutAResultIsOutOfSequence) {
    struct Case {
        const char* what;
        std::function<void()> before;
    } cases[] = {
        {"nothing executed", [] {}},
        {"prepared only",
         [this] {
             peer.Then(Send(DescriptionReply(0, kTwoColumns)));
             ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME FROM T"), SQL_NTS), SQL_SUCCESS);
         }},
        {"closed",
         [this] {
             Execute();
             peer.Then(Send(Reply(0)));
             ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        size_t before = FrameCount();
        SQLULEN count = 77;
        SQLUSMALLINT status = 0xBEEF;
        EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &count, &status), SQL_ERROR);
        auto records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, "S1010");
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]function sequence error");
        EXPECT_EQ(FrameCount(), before);
        EXPECT_EQ(count, 77u);
        EXPECT_EQ(status, 0xBEEF);
    }
    // Executed, it fetches again.
    Execute();
    peer.Then(Send(RowReply({})));
    EXPECT_EQ(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, nullptr, nullptr), SQL_SUCCESS);
}

}  // namespace
