// What ODBC 3 applications send through the driver manager beyond the
// ODBC 2.0 tables: 64-bit integers, UTF-16 parameters and the wide SQL
// types, SQL_DESC_OCTET_LENGTH, and the parameter count before binding.
#include <gtest/gtest.h>

#include <cstdint>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/system_fixture.h"

namespace {

// Drives one statement handle through prepare, bind, execute and fetch, with values chosen at the
// edges of each conversion. The fixture connects and allocates the statement before each test;
// tests that bind parameters reset them before running the next statement on the same handle.
// Values are checked after a round trip through a table, while column sizes and parameter counts
// are asked of the driver manager directly.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

class Odbc3Superset : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect()));
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        // The handle is still null when set-up stopped before allocating it. It is freed ahead of
        // the base class's clean-up because a statement belongs to its connection.
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }
    std::string Error() { return vtest::Diagnostic(SQL_HANDLE_STMT, stmt); }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(Odbc3Superset, SixtyFourBitIntegersBothWays) {
    Exec("CREATE TABLE big_values (k INTEGER, b BIGINT)");
    ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO big_values VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS) << Error();
    SQLBIGINT key = 0, value = 0;
    SQLUBIGINT unsignedValue = 0;
    // For fixed-size C types the length counts only when it marks NULL, so zero here means that a
    // value is present.
    SQLLEN keyLength = 0, valueLength = 0;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, &key, 0, &keyLength),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &value, 0, &valueLength),
              SQL_SUCCESS);
    for (SQLBIGINT v : {INT64_MIN, SQLBIGINT(-1), SQLBIGINT(0), INT64_MAX}) {
        // Both variables are bound by address, so changing them is enough for the next execution.
        // The four values get keys 1 to 4, which later fix the order of the SELECT.
        ++key;
        value = v;
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
    }
    // The unsigned type of the same bit width, as BIGINT holds it.
    ASSERT_EQ(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_UBIGINT, SQL_BIGINT, 19, 0, &unsignedValue, 0, &valueLength),
        SQL_SUCCESS);
    // Parameter 1 is still bound to key; only parameter 2 was bound anew.
    key = 5;
    // Above 2147483647, the largest signed 32-bit value, so a cut to 32 signed bits would show.
    unsignedValue = 4000000000u;
    ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);

    // The column is selected twice so that each row is read both ways: the first through a bound
    // buffer, the second through SQLGetData.
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT b, b FROM big_values ORDER BY k"), SQL_NTS), SQL_SUCCESS) << Error();
    SQLBIGINT bound = 0;
    SQLLEN boundLength = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SBIGINT, &bound, 0, &boundLength), SQL_SUCCESS);
    const SQLBIGINT expected[] = {INT64_MIN, -1, 0, INT64_MAX, 4000000000};
    for (SQLBIGINT e : expected) {
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
        EXPECT_EQ(bound, e);
        EXPECT_EQ(boundLength, 8);
        SQLUBIGINT read = 0;
        SQLRETURN rc = SQLGetData(stmt, 2, SQL_C_UBIGINT, &read, 0, nullptr);
        // INT64_MIN and -1 must fail with 22003, numeric value out of range, and the fetch loop
        // must still go on to the next row.
        if (e < 0) {
            EXPECT_EQ(rc, SQL_ERROR) << "a negative BIGINT has no unsigned value";
            EXPECT_EQ(Error().substr(0, 5), "22003");
        } else {
            EXPECT_EQ(rc, SQL_SUCCESS) << Error();
            EXPECT_EQ(read, SQLUBIGINT(e));
        }
    }
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

TEST_F(Odbc3Superset, WideParametersAreStoredAsUtf8) {
    Exec("CREATE TABLE wide_values (k INTEGER, s VARCHAR(40), l TEXT)");
    ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO wide_values VALUES (?, ?, ?)"), SQL_NTS), SQL_SUCCESS) << Error();
    // "h", e acute, euro sign, U+1F600 as a surrogate pair; NUL-terminated.
    SQLWCHAR text[] = {'h', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
    SQLINTEGER key = 1;
    SQLLEN nts = SQL_NTS, atExec = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, text, sizeof text, &nts),
              SQL_SUCCESS);
    // The long one at execution, in two pieces.
    ASSERT_EQ(SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 100, 0,
                               reinterpret_cast<SQLPOINTER>(3), 0, &atExec),
              SQL_SUCCESS);
    // The indicator of parameter 3 asks for data at execution, so the call stops here until the
    // pieces have been supplied.
    ASSERT_EQ(SQLExecute(stmt), SQL_NEED_DATA) << Error();
    SQLPOINTER token = nullptr;
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA) << Error();
    // Four bytes are two UTF-16 units, "h" and e acute. The second piece starts at the euro sign
    // and runs to the NUL, which keeps the surrogate pair in one piece.
    ASSERT_EQ(SQLPutData(stmt, text, 4), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLPutData(stmt, text + 2, SQL_NTS), SQL_SUCCESS) << Error();
    // This second call ends the parameter's data and completes the execution.
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);

    // The server makes the third column's comparison itself. Text stored in a wrong encoding and
    // converted back on reading could pass the client's checks, but not this one.
    ASSERT_EQ(
        SQLExecDirect(stmt, Sql("SELECT s, l, s = 'h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80' FROM wide_values"), SQL_NTS),
        SQL_SUCCESS)
        << Error();
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
    // Ten bytes for four characters: 1 + 2 + 3 + 4.
    const std::string utf8 = "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    for (SQLUSMALLINT column : {1, 2}) {
        char buffer[64] = "";
        SQLLEN length = 0;
        ASSERT_EQ(SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS) << Error();
        EXPECT_EQ(std::string(buffer, size_t(length)), utf8) << "column " << column;
    }
    SQLINTEGER same = 0;
    ASSERT_EQ(SQLGetData(stmt, 3, SQL_C_LONG, &same, 0, nullptr), SQL_SUCCESS) << Error();
    EXPECT_EQ(same, 1) << "the server compares the stored text with the UTF-8 literal";
}

TEST_F(Odbc3Superset, OctetLengthOfEveryColumn) {
    Exec("CREATE TABLE octets (v VARCHAR(30), c CHAR(4), i INTEGER, d FLOAT, t TIMESTAMP, n NUMERIC(10,2))");
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT v, c, i, d, t, n FROM octets"), SQL_NTS), SQL_SUCCESS) << Error();
    // Bytes in the default C type: texts by their length, the rest by the
    // size of their C type; NUMERIC travels as its text.
    const SQLLEN expected[] = {30, 4, 4, 8, 16, 12};
    for (SQLUSMALLINT column = 1; column <= 6; ++column) {
        // Starts at -1, which matches no expected size, so a call that succeeds without writing a
        // value is noticed.
        SQLLEN octets = -1;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttribute(stmt, column, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets)))
            << Error();
        // NUMERIC(10,2) gives 12: ten digits, a sign and a decimal point.
        EXPECT_EQ(octets, expected[column - 1]) << "column " << column;
    }
}

TEST_F(Odbc3Superset, ParameterCountBeforeAndAfterBinding) {
    // Applications that bind as many values as SQLNumParams reports see the
    // markers before binding; once bound, the bindings are counted.
    ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT ?, '?', ? -- ?"), SQL_NTS), SQL_SUCCESS) << Error();
    SQLSMALLINT count = -1;
    ASSERT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    // Of the four question marks two count: one stands inside a quoted literal and one in a
    // comment.
    EXPECT_EQ(count, 2);
    SQLINTEGER v = 1;
    // Binds only number 5, so the count of 1 below shows that bindings are counted and not the
    // highest parameter number.
    ASSERT_EQ(SQLBindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &v, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
    // The reset leaves no bindings, so the zero below cannot be hidden by an old one.
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLNumParams(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 0) << "a direct execution leaves nothing prepared";
}

}  // namespace
