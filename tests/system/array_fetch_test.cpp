// An ODBC 3 application's block cursor through the driver manager, which
// turns SQL_ATTR_ROW_ARRAY_SIZE into the driver's rowset size and
// SQLFetchScroll into its SQLExtendedFetch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/system_fixture.h"

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Deliberately no multiple of kArray: the third rowset is only half full, which brings
// SQL_ROW_NOROW into play.
constexpr int kRows = 250;
constexpr SQLULEN kArray = 100;

class ArrayFetch : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect()));
        Exec("CREATE TABLE many (k INTEGER, name VARCHAR(20))");
        for (int k = 1; k <= kRows; ++k)
            Exec("INSERT INTO many VALUES (" + std::to_string(k) + ", 'name " + std::to_string(k) + "')");
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        // TearDown also runs when an assertion ended SetUp early, and stmt is then still null. The
        // statement is freed before the base fixture's turn because it was allocated on dbc.
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }
    std::string Error() { return vtest::Diagnostic(SQL_HANDLE_STMT, stmt); }
    // The statement keeps both addresses and writes through them on later fetches, so the caller's
    // variables must outlive the fetching. The array size, in contrast, is passed as the pointer
    // value itself.
    void Arrays(SQLULEN* fetched, SQLUSMALLINT* status) {
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kArray), 0), SQL_SUCCESS)
            << Error();
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, fetched, 0), SQL_SUCCESS) << Error();
        ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS) << Error();
    }
    // Three calls of 100, 100 and 50 rows, then the end.
    template <class Check>
    void FetchAll(SQLULEN& fetched, SQLUSMALLINT* status, Check check) {
        // seen is the number of rows in earlier rowsets, so slot i holds key seen + i + 1. In the
        // third call seen is 200, and slot 49 must hold key 250.
        int seen = 0;
        for (SQLULEN expected : {SQLULEN(100), SQLULEN(100), SQLULEN(50)}) {
            // The count and statuses are overwritten before each call, as values left by the
            // previous rowset would hide a fetch that wrote nothing. 0xBEEF is no ODBC row status.
            fetched = 0;
            for (SQLULEN i = 0; i < kArray; ++i)
                status[i] = 0xBEEF;
            ASSERT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS) << Error();
            ASSERT_EQ(fetched, expected);
            for (SQLULEN i = 0; i < kArray; ++i) {
                // Slots past the last row must be written too: in the third call 0 to 49 are
                // successes and 50 to 99 are SQL_ROW_NOROW.
                EXPECT_EQ(status[i], i < expected ? SQL_ROW_SUCCESS : SQL_ROW_NOROW) << "row " << seen + int(i);
                if (i < expected)
                    check(i, seen + int(i) + 1);
            }
            seen += int(expected);
        }
        // The end is reported by a call of its own; the partly filled rowset before it still
        // returned SQL_SUCCESS.
        EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_NO_DATA);
        EXPECT_EQ(seen, kRows);
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(ArrayFetch, ColumnWiseArraysOfOneHundredOver250Rows) {
    SQLULEN fetched = 0;
    SQLUSMALLINT status[kArray];
    Arrays(&fetched, status);
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT k, name FROM many ORDER BY k"), SQL_NTS), SQL_SUCCESS) << Error();
    SQLINTEGER keys[kArray];
    SQLLEN keyLengths[kArray];
    char names[kArray][21];
    SQLLEN nameLengths[kArray];
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, keys, 0, keyLengths), SQL_SUCCESS) << Error();
    // In column-wise binding the buffer length is also the step between rows. With sizeof
    // names[0], 21 bytes, row i lands in names[i]; sizeof names would be wrong.
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, names, sizeof names[0], nameLengths), SQL_SUCCESS) << Error();
    FetchAll(fetched, status, [&](SQLULEN i, int k) {
        std::string name = "name " + std::to_string(k);
        EXPECT_EQ(keys[i], k);
        // For a fixed-size C type the indicator receives the size of the value, 4 bytes for
        // SQLINTEGER.
        EXPECT_EQ(keyLengths[i], 4);
        EXPECT_EQ(std::string(names[i]), name);
        EXPECT_EQ(nameLengths[i], SQLLEN(name.size()));
    });
}

TEST_F(ArrayFetch, RowWiseArraysOfOneHundredOver250Rows) {
    struct Line {
        SQLINTEGER key;
        SQLLEN keyLength;
        char name[21];
        SQLLEN nameLength;
    } lines[kArray];
    SQLULEN fetched = 0;
    SQLUSMALLINT status[kArray];
    Arrays(&fetched, status);
    // With a row size as bind type, the driver steps both value and length addresses by
    // sizeof(Line), padding included. That is why the bindings below name only lines[0], and row i
    // arrives in lines[i].
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Line)), 0), SQL_SUCCESS)
        << Error();
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT k, name FROM many ORDER BY k"), SQL_NTS), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, &lines[0].key, 0, &lines[0].keyLength), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, lines[0].name, sizeof lines[0].name, &lines[0].nameLength), SQL_SUCCESS)
        << Error();
    FetchAll(fetched, status, [&](SQLULEN i, int k) {
        EXPECT_EQ(lines[i].key, k);
        EXPECT_EQ(std::string(lines[i].name), "name " + std::to_string(k));
    });
}

// The driver manager sends plain SQLFetch to SQLExtendedFetch too: an
// array size of one still reads each column with SQLGetData, and
// SQLMoreResults ends the result.
TEST_F(ArrayFetch, OneRowAtATimeWithGetDataAndMoreResults) {
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT k, name FROM many WHERE k <= 3 ORDER BY k"), SQL_NTS), SQL_SUCCESS)
        << Error();
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
        char name[21] = "";
        SQLLEN length = 0;
        ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS) << Error();
        EXPECT_EQ(std::string(name), "name " + std::to_string(k));
    }
    // The third row was fetched but not the end of the result. SQLMoreResults finds no further
    // result and closes the cursor; with the cursor open, the next SQLExecDirect would be refused.
    EXPECT_EQ(SQLMoreResults(stmt), SQL_NO_DATA);
    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT k FROM many WHERE k = 7"), SQL_NTS), SQL_SUCCESS) << Error();
    SQLINTEGER key = 0;
    // Column 1 is bound after execution, which is in time because bindings take effect at the
    // fetch.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, &key, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
    EXPECT_EQ(key, 7);
}

}  // namespace
