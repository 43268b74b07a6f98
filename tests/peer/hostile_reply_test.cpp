// Replies no sound server sends: each ends the call with a record of its
// own that says what was wrong, never with a bare SQL_ERROR or a count an
// application would misread.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

class HostileReply : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        stmt = Allocate(3);
    }
    void ExpectRecord(const char* state, SQLINTEGER native, const std::string& text) {
        auto records = Records(env, dbc, stmt);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, state);
        EXPECT_EQ(records[0].native, native);
        EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]" + text);
    }
    SQLSMALLINT Columns() {
        SQLSMALLINT n = -1;
        EXPECT_EQ(SQLNumResultCols(stmt, &n), SQL_SUCCESS);
        return n;
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// A code that is none of ODBC's is no server error: the driver asks for no
// record it would not get and says what came.
TEST_F(HostileReply, AReturnCodeThatIsNoOdbcCodeIsAnErrorWithItsOwnRecord) {
    for (int16_t code : {int16_t(77), int16_t(-32768), int16_t(3)}) {
        size_t before = peer.Frames().size();
        peer.Then(Send(DescriptionReply(code, {})));
        EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_ERROR) << code;
        ExpectRecord("S1000", 3028,
                     "the server answered a number it may not send: return code " + std::to_string(code) +
                         " to ExecDirectRequest");
        EXPECT_EQ(peer.Frames().size(), before + 1) << "no error request after code " << code;
    }
    // The connection goes on.
    peer.Then(Send(DescriptionReply(0, {{"N", SQL_INTEGER, 4, 10}})));
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
}

TEST_F(HostileReply, MoreColumnsThanOdbcCountsAreRefused) {
    std::vector<ColumnSpec> columns;
    for (int i = 0; i < 32768; ++i)
        columns.push_back({"C", SQL_INTEGER, 4, 10});
    peer.Then(Send(DescriptionReply(0, columns)));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELECT *"), SQL_NTS), SQL_ERROR);
    ExpectRecord("S1000", 3028, "server described more than 32767 result columns");
    EXPECT_EQ(Columns(), 0);

    columns.pop_back();
    peer.Then(Send(DescriptionReply(0, columns)));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELECT *"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(Columns(), 32767);
}

// A CHAR or BINARY value is padded to its declared length, but never beyond the
// largest reply the driver accepts: a description alone must not make the
// driver hold gigabytes.
TEST_F(HostileReply, PaddingStopsAtTheReplyLimit) {
    peer.Then(Send(DescriptionReply(0, {{"C", SQL_CHAR, 2000000000u, 2000000000u}})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT C"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    peer.Then(Send(ColumnReply({1, "ab"})));
    char text[4] = "";
    SQLLEN length = 0;
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(length, SQLLEN(64) * 1024 * 1024);
    peer.Then(Send(Reply(0)));
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);

    peer.Then(Send(DescriptionReply(0, {{"B", SQL_BINARY, 2000000000u, 2000000000u}})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT B"), SQL_NTS), SQL_SUCCESS);
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    peer.Then(Send(ColumnReply({1, "ab"})));
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_BINARY, text, sizeof text, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, SQLLEN(64) * 1024 * 1024);
}

}  // namespace
