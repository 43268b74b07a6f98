// Preparing, executing, parameters and data at execution against the
// scripted peer: the frames sent and the sequences around them.
#include <cstring>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// ODBC takes text as a non-const SQLCHAR pointer, so the const of the literal is cast away; the
// driver must only read through the result.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Each test starts with a connected driver and one statement handle. A test queues the peer's
// reply with peer.Then, calls the driver, then looks at the return code, the diagnostic records
// and the last frame sent.
class Query : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        // The connection has to exist before a statement can be allocated, so the base SetUp runs
        // first. The 3 given here is the number that the expected frames carry as 03 00 00 00
        // after the message code.
        stmt = Allocate(3);
    }
    SQLSMALLINT Columns() {
        // Starts at -1 so that a call which succeeds without writing the count can't pass for a
        // statement with no columns.
        SQLSMALLINT n = -1;
        EXPECT_EQ(SQLNumResultCols(stmt, &n), SQL_SUCCESS);
        return n;
    }
    std::vector<DiagRecord> StatementRecords() { return Records(env, dbc, stmt); }
    // Requires exactly one record on the statement, then compares its state, native code and whole
    // message. The ASSERT leaves only this helper when the number is wrong: the calling test runs
    // on, but records[0] is never read from an empty list.
    void ExpectRecord(const char* state, SQLINTEGER native, const std::string& message) {
        auto records = StatementRecords();
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, state);
        EXPECT_EQ(records[0].native, native);
        EXPECT_EQ(records[0].message, message);
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// Name, SQL type, length and precision of each column; the scale stays at its default of 0. Tests
// that use this description expect a column count of 2.
const std::vector<ColumnSpec> kTwoColumns = {{"ID", SQL_INTEGER, 4, 10}, {"NAME", SQL_VARCHAR, 20, 20}};

TEST_F(Query, PrepareSendsTrimmedTextAndExecuteKeepsTheDescription) {
    peer.Then(Send(DescriptionReply(0, kTwoColumns)));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELECT 1   "), SQL_NTS), SQL_SUCCESS);
    // The first four bytes, low byte first, count what follows the two-byte message code: 4 for
    // the statement number, 2 for the text length and 8 for the text make 14, or 0E. The three
    // trailing blanks are in neither length nor text.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("0E 00 00 00 17 00 03 00 00 00 08 00") + "SELECT 1"));
    EXPECT_EQ(Columns(), 2);

    // The execute replies carry no column description, so the count of 2 can only come from the
    // prepare. The second round shows that an execution doesn't use that description up.
    for (int i = 0; i < 2; ++i) {
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 0B 00 03 00 00 00 00 00")));
        EXPECT_EQ(Columns(), 2) << "execution " << i;
    }
}

TEST_F(Query, PrepareWithoutColumnsAndBlankText) {
    peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLPrepare(stmt, Sql("   "), SQL_NTS), SQL_SUCCESS);
    // Blank text is trimmed to nothing but still sent: the text length is 0 and the frame length
    // is 4 + 2 = 6.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 17 00 03 00 00 00 00 00")));
    EXPECT_EQ(Columns(), 0);
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    EXPECT_EQ(Columns(), 0);
}

TEST_F(Query, ExecDirectCarriesTextAndParametersAndBuildsColumns) {
    SQLINTEGER id = 42;
    SQLLEN idLength = 0;
    // For a fixed-size C type such as SQL_C_LONG the 0 in idLength isn't a byte count: the whole
    // integer is sent, 42 as 2A 00 00 00.
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &id, 0, &idLength),
              SQL_SUCCESS);
    peer.Then(Send(DescriptionReply(0, kTwoColumns)));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT * FROM T WHERE ID = ?"), SQL_NTS), SQL_SUCCESS);
    Frame sent = LastFrame();
    EXPECT_EQ(sent.code, 10);
    EXPECT_NE(sent.bytes.find("SELECT * FROM T WHERE ID = ?"), std::string::npos);
    std::vector<SentParameter> expected = {{1, SQL_INTEGER, false, Int32Bytes(42)}};
    EXPECT_EQ(SentParameters(sent), expected);
    EXPECT_EQ(Columns(), 2);
}

// Parameters are sent in ascending number order whatever the order of binding, and each keeps its
// own number when others are missing. Binding 1, 2 and 3 and ignoring 2 therefore sends 1 and 3,
// not 1 and 2.
TEST_F(Query, ParameterNumbersGapsAndIgnoredValues) {
    struct Case {
        const char* name;
        std::vector<SQLUSMALLINT> bound;
        std::vector<SQLUSMALLINT> ignored;
        std::vector<uint16_t> sent;
    } cases[] = {
        {"1 and 3 only", {1, 3}, {}, {1, 3}},
        {"2 ignored", {1, 2, 3}, {2}, {1, 3}},
        {"bound out of order", {3, 1, 2}, {}, {1, 2, 3}},
        {"all ignored", {1, 2}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bindings outlast an execution. Without the reset, parameter 3 of an earlier case would
        // still be sent in "all ignored", which binds only 1 and 2.
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
        // Indexed by parameter number, so element 0 is unused and parameter n has the value 10 *
        // n. A value sent under the wrong number is then noticed.
        SQLINTEGER values[4] = {0, 10, 20, 30};
        SQLLEN lengths[4] = {0, 0, 0, 0};
        for (SQLUSMALLINT n : c.bound)
            ASSERT_EQ(
                SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &values[n], 0, &lengths[n]),
                SQL_SUCCESS);
        // The indicators change after the binding calls, so this also relies on the driver reading
        // them at execution and not when the parameter is bound.
        for (SQLUSMALLINT n : c.ignored)
            lengths[n] = SQL_IGNORE;
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        std::vector<SentParameter> expected;
        for (uint16_t n : c.sent)
            expected.push_back({n, SQL_INTEGER, false, Int32Bytes(values[n])});
        EXPECT_EQ(SentParameters(LastFrame()), expected);
    }
}

// The driver keeps the addresses given to SQLBindParameter and reads them at every execution.
// Changing only the indicator turns the NULL of the first execution into the value 7 in the
// second, with no new binding.
TEST_F(Query, NullThenValueReadsTheBoundBufferAgain) {
    SQLINTEGER value = 7;
    SQLLEN length = SQL_NULL_DATA;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &value, 0, &length),
              SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    ASSERT_EQ(SentParameters(LastFrame()).size(), 1u);
    EXPECT_TRUE(SentParameters(LastFrame())[0].isNull);
    length = 0;
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    std::vector<SentParameter> expected = {{1, SQL_INTEGER, false, Int32Bytes(7)}};
    EXPECT_EQ(SentParameters(LastFrame()), expected);
}

TEST_F(Query, DataAtExecutionForOneAndThreeWithTwoBound) {
    char token1[8] = "one", token3[8] = "three";
    SQLINTEGER two = 2;
    // Both forms ask for data at execution: the plain constant, and the macro that also encodes an
    // expected length of 100. Parameter 2 has an ordinary indicator, so SQLParamData must pass
    // over it.
    SQLLEN atExec = SQL_DATA_AT_EXEC, atExec3 = SQL_LEN_DATA_AT_EXEC(100), twoLength = 0;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 100, 0, token1, 0, &atExec),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &two, 0, &twoLength),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 100, 0, token3, 0, &atExec3),
              SQL_SUCCESS);
    size_t before = FrameCount();

    EXPECT_EQ(SQLExecute(stmt), SQL_NEED_DATA);
    char piece[] = "0123456789abcde";
    // SQLExecute only opens the sequence. Until SQLParamData has named a parameter there is none
    // for the data to go to, and the refusal must leave the sequence open for the calls below.
    EXPECT_EQ(SQLPutData(stmt, piece, 10), SQL_ERROR) << "no SQLParamData yet";
    ExpectRecord("S1010", 1064, "[QTX][Vorda ODBC Client]SQLPutData called in wrong context");

    SQLPOINTER token = nullptr;
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    // The token is the value pointer given at binding, which is how an application tells which
    // parameter is wanted.
    EXPECT_EQ(token, token1);
    EXPECT_EQ(SQLPutData(stmt, piece, 10), SQL_SUCCESS);
    // An empty piece is valid and adds nothing: 10 + 0 + 5 bytes make the 15 characters of piece.
    EXPECT_EQ(SQLPutData(stmt, piece + 10, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLPutData(stmt, piece + 10, 5), SQL_SUCCESS);

    // This call closes parameter 1 and goes straight to 3, as 2 already has its value in the bound
    // buffer.
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    EXPECT_EQ(token, token3);
    EXPECT_EQ(FrameCount(), before) << "nothing is sent before the last value";
    EXPECT_EQ(SQLPutData(stmt, piece, SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(SQLPutData(stmt, piece, 3), SQL_SUCCESS);
    EXPECT_EQ(SQLPutData(stmt, nullptr, SQL_NULL_DATA), SQL_SUCCESS) << "NULL discards the pieces";

    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << Describe(StatementRecords());
    // The last SQLParamData sends a single frame with all three parameters, the bound one
    // included, in number order.
    ASSERT_EQ(FrameCount(), before + 1);
    auto sent = SentParameters(LastFrame());
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].number, 1);
    EXPECT_FALSE(sent[0].isNull);
    EXPECT_NE(sent[0].bytes.find("0123456789abcde"), std::string::npos) << ToHex(sent[0].bytes);
    EXPECT_EQ(sent[0].bytes.find("0123456789abcde0"), std::string::npos) << "exactly 15 bytes";
    EXPECT_EQ(sent[1], (SentParameter{2, SQL_INTEGER, false, Int32Bytes(2)}));
    EXPECT_EQ(sent[2].number, 3);
    EXPECT_TRUE(sent[2].isNull);

    EXPECT_EQ(SQLParamData(stmt, &token), SQL_ERROR) << "the sequence is over";
    ExpectRecord("S1010", 1064, "[QTX][Vorda ODBC Client]function sequence error");
}

// For a fixed-size type a second SQLPutData replaces the value, where character pieces are joined.
// Parameter 2 is given 11 and then 22, and only 22 is sent.
TEST_F(Query, ParamDataWithoutPutDataSendsNullAndLastNumberWins) {
    SQLINTEGER bound = 0, first = 11, second = 22;
    SQLLEN atExec = SQL_DATA_AT_EXEC;
    char text[4] = "t";
    SQLLEN textAtExec = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, text, 0, &textAtExec),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &bound, 0, &atExec),
              SQL_SUCCESS);
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLExecute(stmt), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    // Moves on from parameter 1 without any data for it, which is what makes it NULL in the frame.
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    EXPECT_EQ(token, &bound);
    // The length of 0 doesn't make the value empty, since SQL_C_LONG has a fixed size.
    EXPECT_EQ(SQLPutData(stmt, &first, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLPutData(stmt, &second, 0), SQL_SUCCESS);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS);
    auto sent = SentParameters(LastFrame());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].isNull) << "no SQLPutData: NULL";
    EXPECT_EQ(sent[1], (SentParameter{2, SQL_INTEGER, false, Int32Bytes(22)}));
}

// A bound parameter after the one supplied at execution fails to convert:
// the sequence stays open, and once the application mends the value the
// next SQLParamData sends every parameter once.
TEST_F(Query, AFailedConversionInParamDataCanBeRetried) {
    char text[4] = "t";
    char number[8] = "abc";
    SQLLEN atExec = SQL_DATA_AT_EXEC, numberLength = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, text, 0, &atExec),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 10, 0, number, 0, &numberLength),
              SQL_SUCCESS);
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLExecute(stmt), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    ASSERT_EQ(SQLPutData(stmt, const_cast<char*>("xyz"), 3), SQL_SUCCESS);
    // Taken before the failing call: "abc" can't become an integer, and the conversion has to fail
    // before any frame goes out.
    size_t before = FrameCount();
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_ERROR);
    ExpectRecord("22005", 1027, "[QTX][Vorda ODBC Client]character data is non-numeric");
    EXPECT_EQ(FrameCount(), before);

    // Mends the text in place. The address and the SQL_NTS indicator are still bound, so the retry
    // reads "12" from the same buffer, while "xyz" is kept from the first attempt and isn't
    // supplied again.
    strcpy(number, "12");
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << Describe(StatementRecords());
    auto sent = SentParameters(LastFrame());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].number, 1);
    EXPECT_NE(sent[0].bytes.find("xyz"), std::string::npos);
    EXPECT_EQ(sent[1], (SentParameter{2, SQL_INTEGER, false, Int32Bytes(12)}));
}

// Covers SQLPutData outside a sequence and with lengths it doesn't accept. A refused length must
// not end the sequence: otherwise the next case would get the S1010 record of a call in the wrong
// context.
TEST_F(Query, PutDataRefusals) {
    char text[4] = "t";
    SQLLEN atExec = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, text, 0, &atExec),
              SQL_SUCCESS);
    EXPECT_EQ(SQLPutData(stmt, text, 1), SQL_ERROR) << "idle";
    ExpectRecord("S1010", 1064, "[QTX][Vorda ODBC Client]SQLPutData called in wrong context");
    ASSERT_EQ(SQLExecute(stmt), SQL_NEED_DATA);
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA);
    struct Case {
        SQLLEN length;
        const char* state;
        SQLINTEGER native;
        const char* text;
    } cases[] = {
        {SQL_DEFAULT_PARAM, "S1C00", 1071, "SQL procedures are not supported"},
        {-2, "S1009", 1072, "function called with invalid argument value"},
        {-100, "S1009", 1072, "function called with invalid argument value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SQLPutData(stmt, text, c.length), SQL_ERROR) << c.length;
        ExpectRecord(c.state, c.native, std::string("[QTX][Vorda ODBC Client]") + c.text);
    }
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
    // A length of 1 would be accepted while parameter 1 is waiting, so the error here comes from
    // the reset.
    EXPECT_EQ(SQLPutData(stmt, text, 1), SQL_ERROR) << "closing ends the sequence";
}

TEST_F(Query, AServerWarningKeepsTheResultSet) {
    // A return code of 1 says that a warning exists; its record arrives in a reply of its own, so
    // two replies are queued for one call. Records that come from the peer are marked Server in
    // the message, those the driver makes itself are marked Client.
    peer.Then(Send(DescriptionReply(1, kTwoColumns)));
    peer.Then(Send(ErrorReply("01000", 12, "statement compiled with a warning")));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT ID, NAME FROM T"), SQL_NTS), SQL_SUCCESS_WITH_INFO);
    ExpectRecord("01000", 12, "[QTX][Vorda ODBC Server]statement compiled with a warning");
    EXPECT_EQ(Columns(), 2);

    peer.Then(Send(DescriptionReply(1, kTwoColumns)));
    peer.Then(Send(ErrorReply("01000", 12, "again")));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME FROM T"), SQL_NTS), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Columns(), 2);
}

TEST_F(Query, AServerErrorLeavesNoResultSet) {
    // Gives the statement two columns first, so that the final count of 0 proves that the failed
    // execution removed them.
    peer.Then(Send(DescriptionReply(0, kTwoColumns)));
    ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ID, NAME FROM T"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(DescriptionReply(-1, {})));
    peer.Then(Send(ErrorReply("S0002", 208, "no such table: T")));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT * FROM T"), SQL_NTS), SQL_ERROR);
    ExpectRecord("S0002", 208, "[QTX][Vorda ODBC Server]no such table: T");
    EXPECT_EQ(Columns(), 0);
}

TEST_F(Query, AColumnTypeWithoutAValueClassFailsThePrepare) {
    // The peer reports success; the driver itself rejects type 77. ID comes before X and has been
    // added by then, hence the count of 1 below.
    peer.Then(Send(DescriptionReply(0, {{"ID", SQL_INTEGER, 4, 10}, {"X", 77, 4, 4}})));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELECT ID, X FROM T"), SQL_NTS), SQL_ERROR);
    ExpectRecord("S1000", 3028, "[QTX][Vorda ODBC Client]server described a column of an unknown SQL type");
    EXPECT_EQ(Columns(), 1) << "the columns before stay";
}

TEST_F(Query, NumParamsDescribeParamAndNativeSql) {
    SQLINTEGER v = 0;
    // Number 2 is bound twice and 3 and 4 not at all. The expected count of 3 is that of the
    // distinct numbers 1, 2 and 5, neither the four calls nor the highest number.
    for (SQLUSMALLINT n : {1, 2, 5, 2})
        ASSERT_EQ(SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_LONG, n == 5 ? SQL_NUMERIC : SQL_INTEGER,
                                   n == 5 ? 12 : 10, n == 5 ? 3 : 0, &v, 0, nullptr),
                  SQL_SUCCESS);
    SQLSMALLINT count = 0;
    EXPECT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 3);

    SQLSMALLINT type = 0, scale = 0, nullable = 0;
    // All bits are set so that a write of only the low four bytes would leave the upper half
    // filled and not compare equal to 12.
    SQLULEN precision = ~SQLULEN(0);
    EXPECT_EQ(SQLDescribeParam(stmt, 5, &type, &precision, &scale, &nullable), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_NUMERIC);
    EXPECT_EQ(precision, 12u) << "all eight bytes written";
    EXPECT_EQ(scale, 3);
    EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);
    // Parameter 3 lies in the gap between bound numbers. The description comes from the bindings,
    // so there is nothing to report for it, and no reply is queued for these calls.
    EXPECT_EQ(SQLDescribeParam(stmt, 3, &type, &precision, &scale, &nullable), SQL_ERROR);
    ExpectRecord("S1093", 1070, "[QTX][Vorda ODBC Client]invalid parameter number for SQLDescribeParam");

    SQLCHAR out[16] = "untouched";
    SQLINTEGER outLength = 99;
    EXPECT_EQ(SQLNativeSql(dbc, Sql("SELECT 1"), SQL_NTS, out, sizeof out, &outLength), SQL_ERROR);
    // SQLNativeSql works on the connection, so its record is looked up there, without a statement.
    // The buffer and length hold marker values to show that the failing call writes neither.
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1C00");
    EXPECT_EQ(records[0].native, 3028);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]SQLNativeSql not implemented");
    EXPECT_STREQ(reinterpret_cast<char*>(out), "untouched");
    EXPECT_EQ(outLength, 99);
}

}  // namespace
