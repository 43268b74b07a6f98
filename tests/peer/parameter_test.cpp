// Parameters against the scripted peer: the exact execute frames of values
// the application hands over in ways that once went wrong.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "guarded_page.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

class Parameters : public ConnectedDriverTest {
protected:
    void SetUp() override {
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
    const SQLINTEGER value = 0x11223344;
    void* at = page.PlaceAtEnd(&value, sizeof value);
    SQLLEN nts = SQL_NTS;
    for (SQLLEN* length : {static_cast<SQLLEN*>(nullptr), &nts}) {
        SCOPED_TRACE(length ? "SQL_NTS" : "no length pointer");
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_INTEGER, 10, 0, at, 0, length),
                  SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(StatementRecords());
        // execute (11), statement 3, one parameter: number 1, INTEGER (4),
        // not NULL, 4 bytes.
        EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("13 00 00 00 0B 00 03 00 00 00 01 00"
                                                          "01 00 04 00 00 04 00 00 00 44 33 22 11")));
    }
}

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
    ASSERT_EQ(SQLPrepare(stmt, Sql("UPDATE T SET A = ? WHERE B = ? AND C = '?'"), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT count = -1;
    EXPECT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 2) << "the markers, before anything is bound";
    SQLINTEGER v = 0;
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_NUMERIC, 12, 3, &v, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_LONG, SQL_SMALLINT, 5, 0, &v, 0, nullptr), SQL_SUCCESS);
    size_t frames = FrameCount();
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
    EXPECT_EQ(SQLDescribeParam(stmt, 1, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), frames) << "nothing is sent";

    // A direct execution leaves no prepared text: only bindings are described.
    peer.Then(Send(DescriptionReply(0, {})));
    ASSERT_EQ(SQLExecDirect(stmt, Sql("DELETE FROM T WHERE A = ? OR B = ?"), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT type = 0;
    EXPECT_EQ(SQLDescribeParam(stmt, 1, &type, nullptr, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(SQLDescribeParam(stmt, 2, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_NUMERIC);
}

}  // namespace
