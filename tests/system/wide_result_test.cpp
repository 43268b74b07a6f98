// A result of many columns through the driver manager against a real
// vordad: every column is found by its number whatever the order the
// application asks in, and after the statement's next result.
#include <gtest/gtest.h>

#include <string>

#include "support/system_fixture.h"

using vtest::Diagnostic;

namespace {

SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

class WideResult : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)));
    }
    void TearDown() override {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }

    // SELECT 1 AS c1, 2 AS c2, ... with n columns, its row fetched.
    void Run(int n) {
        std::string sql = "SELECT ";
        for (int i = 1; i <= n; ++i)
            sql += (i > 1 ? ", " : "") + std::to_string(i * 10) + " AS c" + std::to_string(i);
        SQLFreeStmt(stmt, SQL_CLOSE);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql(sql), SQL_NTS))) << Diagnostic(SQL_HANDLE_STMT, stmt);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
    }
    std::string Name(int column) {
        char name[32] = "";
        SQLSMALLINT length = 0;
        SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(column), reinterpret_cast<SQLCHAR*>(name), sizeof name, &length,
                       nullptr, nullptr, nullptr, nullptr);
        return name;
    }
    long Value(int column) {
        SQLINTEGER value = -1;
        SQLLEN indicator = 0;
        SQLGetData(stmt, static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, &value, 0, &indicator);
        return value;
    }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(WideResult, ColumnsAreFoundByNumberInAnyOrder) {
    constexpr int kColumns = 120;
    Run(kColumns);
    for (int column : {1, 2, 3, 60, 61, 119, 120, 5, 1, 120, 64}) {
        EXPECT_EQ(Name(column), "c" + std::to_string(column)) << column;
    }
    for (int column = kColumns; column >= 1; column -= 7)  // SQLGetData in any order
        EXPECT_EQ(Value(column), column * 10L) << column;
    EXPECT_EQ(SQLDescribeCol(stmt, kColumns + 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);

    // The next result has fewer columns: what was found before is forgotten.
    Run(3);
    EXPECT_EQ(Name(3), "c3");
    EXPECT_EQ(Value(3), 30);
    EXPECT_EQ(SQLDescribeCol(stmt, 4, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
    Run(kColumns);
    EXPECT_EQ(Name(100), "c100");
    EXPECT_EQ(Value(100), 1000);
}

}  // namespace
