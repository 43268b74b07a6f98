// Parameters against the scripted peer: the exact execute frames of values
// the application hands over in ways that once went wrong.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "guarded_page.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// ODBC declares its text arguments as non-const SQLCHAR*, so the cast lends it a literal. Nothing
// may write through the result.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

class Parameters : public ConnectedDriverTest {
protected:
    void SetUp() override {
        // The base set-up comes first because a statement needs the connection it makes. The 3 is
        // the statement number in the expected frames (03 00 00 00), so another number would break
        // them.
        ConnectedDriverTest::SetUp();
        stmt = Allocate(3);
    }
    std::vector<DiagRecord> StatementRecords() { return Records(env, dbc, stmt); }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// A 4-byte INTEGER bound with SQL_C_DEFAULT and no length, or SQL_NTS, is
// sent as its 4 bytes: nothing reads past it, though it ends where readable
// memory ends.
TEST_F(Parameters, DefaultIntegerAtTheEndOfAGuardedPage) {
    GuardedPage page;
    ASSERT_TRUE(page.Ready());
    // Four different bytes, none of them zero: the order 44 33 22 11 shows in the frame, and a
    // search for a terminator would find none inside the value and run off the page.
    const SQLINTEGER value = 0x11223344;
    void* at = page.PlaceAtEnd(&value, sizeof value);
    SQLLEN nts = SQL_NTS;
    for (SQLLEN* length : {static_cast<SQLLEN*>(nullptr), &nts}) {
        SCOPED_TRACE(length ? "SQL_NTS" : "no length pointer");
        // The second pass binds number 1 again, which replaces the first binding, so the frame
        // still carries one parameter.
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_INTEGER, 10, 0, at, 0, length),
                  SQL_SUCCESS);
        // The reply is scripted before the call, because SQLExecute both sends its request and
        // takes the answer before it returns.
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        // execute (11), statement 3, one parameter: number 1, INTEGER (4),
        // not NULL, 4 bytes.
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("13 00 00 00 0B 00 03 00 00 00 01 00"
                                                          "01 00 04 00 00 04 00 00 00 44 33 22 11")));
    }
}

// The return code of one SQLDescribeParam and its four outputs. A failing call must leave the
// outputs alone, so its expected values are the presets the loop starts from.
struct Described {
    SQLRETURN rc;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT scale;
    SQLSMALLINT nullable;
};

// Markers of the prepared text that are not bound are described as text of
// 255 characters; bound ones from their bindings; numbers beyond both fail.
// Nothing is asked of the server.
TEST_F(Parameters, DescribeParamOfMarkersBoundAndNot) {
    peer.Then(Send(DescriptionReply(0, {})));
    // Only two of the three question marks are markers: the last stands inside quotes and is plain
    // text.
    ASSERT_EQ(SQLPrepare(stmt, Sql("UPDATE T SET A = ? WHERE B = ? AND C = '?'"), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT count = -1;
    EXPECT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 2) << "the markers, before anything is bound";
    SQLINTEGER v = 0;
    // Number 2 is both a marker and bound, and number 4 is bound beyond the last marker. That
    // leaves 1 known only from the text and 3 known from neither.
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_NUMERIC, 12, 3, &v, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_LONG, SQL_SMALLINT, 5, 0, &v, 0, nullptr), SQL_SUCCESS);
    size_t frames = FrameCount();
    // Number 0 fails like 3, since parameters are counted from 1. Number 4 shows that a binding is
    // enough even where the text has no such marker.
    const struct {
        SQLUSMALLINT number;
        Described expected;
    } cases[] = {
        {1, {SQL_SUCCESS, SQL_VARCHAR, 255, 0, SQL_NULLABLE_UNKNOWN}},
        {2, {SQL_SUCCESS, SQL_NUMERIC, 12, 3, SQL_NULLABLE_UNKNOWN}},
        {3, {SQL_ERROR, -1, ~SQLULEN(0), -1, -1}},
        {4, {SQL_SUCCESS, SQL_SMALLINT, 5, 0, SQL_NULLABLE_UNKNOWN}},
        {0, {SQL_ERROR, -1, ~SQLULEN(0), -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Described got{0, -1, ~SQLULEN(0), -1, -1};
        got.rc = SQLDescribeParam(stmt, c.number, &got.type, &got.size, &got.scale, &got.nullable);
        EXPECT_EQ(got.rc, c.expected.rc);
        EXPECT_EQ(got.type, c.expected.type);
        // The preset has all bits set, so a write of only the low four bytes would show: 12 would
        // read as FFFFFFFF0000000C instead of 12.
        EXPECT_EQ(got.size, c.expected.size) << "all eight bytes written, or none";
        EXPECT_EQ(got.scale, c.expected.scale);
        EXPECT_EQ(got.nullable, c.expected.nullable);
        auto records = StatementRecords();
        if (c.expected.rc == SQL_ERROR) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].state, "S1093");
            EXPECT_EQ(records[0].native, 1070);
            EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]invalid parameter number for SQLDescribeParam");
        } else {
            EXPECT_TRUE(records.empty()) << Describe(records);
        }
    }
    // Each output pointer may be null; the call then succeeds and reports nothing.
    EXPECT_EQ(SQLDescribeParam(stmt, 1, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), frames) << "nothing is sent";

    // A direct execution leaves no prepared text: only bindings are described.
    peer.Then(Send(DescriptionReply(0, {})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("DELETE FROM T WHERE A = ? OR B = ?"), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT type = 0;
    // The binding of 2 outlives both the prepare and the direct execution, so it is still NUMERIC.
    // Number 1 was known only from the prepared text and now fails.
    EXPECT_EQ(SQLDescribeParam(stmt, 1, &type, nullptr, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(SQLDescribeParam(stmt, 2, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_NUMERIC);
}

// Parameter 1, the INTEGER 0x11223344, and 2, the VARCHAR "ab", as they
// travel.
const char kFirst[] = "01 00 04 00 00 04 00 00 00 44 33 22 11";
const char kSecond[] = "02 00 0C 00 00 03 00 00 00 61 62 00";

// An execution request of statement 3: direct (10) with its text, else
// the prepared statement's (11); then the parameter elements.
std::string ExecutionFrame(const char* text, const std::vector<const char*>& parameters) {
    std::string body = U32(3);
    if (text)
        body += Text(text);
    body += U16(static_cast<uint16_t>(parameters.size()));
    for (const char* p : parameters)
        body += FromHex(p);
    return U32(static_cast<uint32_t>(body.size())) + U16(text ? 10 : 11) + body;
}

class BoundTwice : public Parameters {
protected:
    void SetUp() override {
        Parameters::SetUp();
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &number, 0, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, text, 0, &textLength),
                  SQL_SUCCESS);
    }
    // The frame that ran sql with the bindings, directly or prepared.
    std::string Run(const char* sql, bool prepared) {
        peer.Then(Send(DescriptionReply(0, {})));
        if (prepared) {
            EXPECT_EQ(SQLPrepare(stmt, Sql(sql), SQL_NTS), SQL_SUCCESS) << Describe(StatementRecords());
            peer.Then(Send(Reply(0)));
            EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        } else {
            EXPECT_EQ(SQLExecDirect(stmt, Sql(sql), SQL_NTS), SQL_SUCCESS) << Describe(StatementRecords());
        }
        return LastFrame().bytes;
    }

    SQLINTEGER number = 0x11223344;
    char text[3] = "ab";
    SQLLEN textLength = SQL_NTS;
};

// Bindings stay until SQL_RESET_PARAMS, and a statement takes the
// parameters its markers name: a text with fewer markers than bindings
// sends the first ones only, a text with none sends none. Where markers
// and bindings agree, or a text has more markers, the frame is what it
// always was. A text whose markers the engine may number or name itself,
// or that the count cannot read as the engine does, takes every binding.
TEST_F(BoundTwice, AStatementSendsTheParametersItsMarkersName) {
    const struct {
        const char* sql;
        bool prepared;
        std::vector<const char*> sent;
    } steps[] = {
        {"INSERT INTO T VALUES (?, ?)", true, {kFirst, kSecond}},
        {"INSERT INTO T VALUES (?, ?)", false, {kFirst, kSecond}},
        {"UPDATE T SET A = 2", false, {}},
        {"UPDATE T SET A = 2", true, {}},
        {"UPDATE T SET A = ? WHERE B = '?'", false, {kFirst}},
        {"DELETE FROM T WHERE A = ? -- or ?", true, {kFirst}},
        {"INSERT INTO T VALUES (?, ?, ?)", false, {kFirst, kSecond}},
        {"UPDATE T SET A = :a", false, {kFirst, kSecond}},
        {"UPDATE T SET A = ?1", true, {kFirst, kSecond}},
        {"SELECT $1", false, {kFirst, kSecond}},
        {"SELECT $$?$$", false, {kFirst, kSecond}},
        {"SELECT 'it''s", false, {kFirst, kSecond}},
        {"SELECT A::text FROM T", false, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.sql) + (step.prepared ? " (prepared)" : ""));
        EXPECT_EQ(ToHex(Run(step.sql, step.prepared)),
                  ToHex(ExecutionFrame(step.prepared ? nullptr : step.sql, step.sent)));
    }
}

// A binding above the markers is not asked for at execution either; one
// a marker names still is.
TEST_F(BoundTwice, ABindingAboveTheMarkersIsNotAskedForAtExecution) {
    textLength = SQL_DATA_AT_EXEC;
    EXPECT_EQ(ToHex(Run("UPDATE T SET A = ?", false)), ToHex(ExecutionFrame("UPDATE T SET A = ?", {kFirst})));
    size_t frames = FrameCount();
    EXPECT_EQ(SQLExecDirect(stmt, Sql("UPDATE T SET A = ?, B = ?"), SQL_NTS), SQL_NEED_DATA);
    SQLPOINTER token = nullptr;
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    EXPECT_EQ(token, text);
    EXPECT_EQ(SQLPutData(stmt, Sql("ab"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), frames) << "nothing sent before the last value";
    peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << Describe(StatementRecords());
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(ExecutionFrame("UPDATE T SET A = ?, B = ?", {kFirst, kSecond})));
}

// Three parameter sets bound column-wise: an INTEGER array (4 bytes apart)
// and a character array (cbValueMax apart), each set's length from its own
// element of the length arrays. One execute request per set, in order.
class ParameterArrays : public Parameters {
protected:
    void SetUp() override {
        Parameters::SetUp();
        // The driver keeps these addresses and reads the arrays at each execution. They are
        // therefore members, which outlive the calls and can be changed by a test without binding
        // again.
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, 0, idLengths),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, names, sizeof names[0],
                                   nameLengths),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLParamOptions(stmt, 3, &processed), SQL_SUCCESS);
    }
    // Copies the frames from index first on, where first is a FrameCount() taken earlier and so
    // not beyond the end. The local copy gives both iterators the same container.
    std::vector<Frame> FramesFrom(size_t first) {
        auto frames = peer.Frames();
        return std::vector<Frame>(frames.begin() + static_cast<long>(first), frames.end());
    }

    // The third id goes out as 01 02 03 00, which shows the byte order. A length of 0 does not
    // shorten an INTEGER: sets 1 and 3 still send four bytes, while SQL_NULL_DATA sends the null
    // flag and no bytes.
    SQLINTEGER ids[3] = {1, 2, 0x30201};
    SQLLEN idLengths[3] = {0, SQL_NULL_DATA, 0};
    // The explicit length 2 must cut "bcxx" to "bc". A terminating zero is sent and counted with
    // each text, so that value has length 3 and bytes 62 63 00.
    char names[3][8] = {"a", "bcxx", "def"};
    SQLLEN nameLengths[3] = {SQL_NTS, 2, SQL_NTS};
    // Starts at a value no test expects, so a count the driver fails to write is noticed.
    SQLULEN processed = 99;
};

// Statement 3; parameter 1 INTEGER (04 00), parameter 2 VARCHAR (0C 00).
const char* const kSetFrames[] = {
    "1E 00 00 00 0B 00 03 00 00 00 02 00 01 00 04 00 00 04 00 00 00 01 00 00 00"
    " 02 00 0C 00 00 02 00 00 00 61 00",
    "1B 00 00 00 0B 00 03 00 00 00 02 00 01 00 04 00 01 00 00 00 00"
    " 02 00 0C 00 00 03 00 00 00 62 63 00",
    "20 00 00 00 0B 00 03 00 00 00 02 00 01 00 04 00 00 04 00 00 00 01 02 03 00"
    " 02 00 0C 00 00 04 00 00 00 64 65 66 00",
};

TEST_F(ParameterArrays, ThreeSetsGoAsThreeExecuteRequests) {
    size_t before = FrameCount();
    for (int i = 0; i < 3; ++i)
        peer.Then(Send(Reply(0)));
    // One call uses up all three scripted replies, one for each set.
    EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ToHex(frames[i].bytes), ToHex(FromHex(kSetFrames[i]))) << "set " << i + 1;
    EXPECT_EQ(processed, 3u);
}

TEST_F(ParameterArrays, AFailingSetEndsTheBatchAndIsNamed) {
    size_t before = FrameCount();
    peer.Then(Send(Reply(0)));
    // The -1 makes the driver ask for the error, so the third reply answers that request (code 9)
    // and not a third set.
    peer.Then(Send(Reply(-1)));
    peer.Then(Send(ErrorReply("23000", 19, "UNIQUE constraint failed: T.ID")));
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    // The count includes the set that failed: 2 means the second set was the one refused.
    EXPECT_EQ(processed, 2u);
    auto records = StatementRecords();
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "23000");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]UNIQUE constraint failed: T.ID");
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 3u) << "two sets and the error request; the third set is not sent";
    EXPECT_EQ(ToHex(frames[1].bytes), ToHex(FromHex(kSetFrames[1])));
    EXPECT_EQ(frames[2].code, 9);
}

TEST_F(ParameterArrays, DirectExecutionSendsTheTextWithEverySet) {
    size_t before = FrameCount();
    // A direct execution is answered with a column description, here an empty one, where an
    // execute request gets a plain return code.
    for (int i = 0; i < 3; ++i)
        peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("INSERT INTO T VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS)
        << Describe(StatementRecords());
    auto frames = FramesFrom(before);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].code, 10);
        EXPECT_NE(frames[i].bytes.find("INSERT INTO T VALUES (?, ?)"), std::string::npos);
        // The parameter set is the same as that of the execute request.
        std::string set = FromHex(kSetFrames[i]).substr(10);
        // The set is compared with the tail of the frame because the text before it moves its
        // start. Cutting 10 bytes from the execute frame drops the length (4), the code (2) and
        // the statement (4). For set 1 that leaves 26 of 36 bytes, beginning with the parameter
        // count 02 00.
        EXPECT_EQ(ToHex(frames[i].bytes.substr(frames[i].bytes.size() - set.size())), ToHex(set)) << "set " << i + 1;
    }
    EXPECT_EQ(processed, 3u);
}

TEST_F(ParameterArrays, RefusalsSendNothing) {
    size_t before = FrameCount();
    // The refused call leaves the earlier three sets in force, which is why the next execution is
    // still treated as one with arrays.
    EXPECT_EQ(SQLParamOptions(stmt, 0, &processed), SQL_ERROR);
    auto records = StatementRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1107");
    EXPECT_EQ(records[0].native, 1072);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]row value out of range");

    // Only the last set asks for data at execution, yet the first two are not sent either: the
    // lengths of all sets have to be checked before the first request.
    nameLengths[2] = SQL_DATA_AT_EXEC;
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    records = StatementRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1C00");
    EXPECT_EQ(records[0].native, 1054);
    EXPECT_EQ(records[0].message,
              "[QTX][Vorda ODBC Client]data at execution is not supported with arrays of parameters");
    // The refused execution still writes the count, replacing the initial 99.
    EXPECT_EQ(processed, 0u);
    EXPECT_EQ(FrameCount(), before);

    // Back to one set: the first set's value is supplied at execution.
    nameLengths[0] = SQL_DATA_AT_EXEC;
    // nameLengths[2] still asks for data at execution but no longer matters, since with one set
    // only the first elements are read.
    ASSERT_EQ(SQLParamOptions(stmt, 1, nullptr), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt), SQL_NEED_DATA);
    EXPECT_EQ(FrameCount(), before);
}

}  // namespace
