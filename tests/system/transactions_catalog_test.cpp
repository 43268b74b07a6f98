// Transactions, catalogs, the type catalogue and statement options through
// the unixODBC driver manager against a real vordad.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/system_fixture.h"

using vtest::Diagnostic;

namespace {

// The ODBC prototypes take a non-const SQLCHAR*, although the calls made here only read the text.
// The cast drops const for that reason, so use it for input arguments and not for a buffer the
// driver fills.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

class SystemOptions : public vtest::SystemFixture {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a dead
    // connection. The tables are created while the connection is in ODBC's default autocommit
    // mode, so a second connection can see them without any commit.
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        Exec("CREATE TABLE ledger (id INTEGER PRIMARY KEY, note VARCHAR(20))");
        Exec("CREATE TABLE extra (code CHAR(4), amount NUMERIC(10,2))");
    }

    // Every value of one column of a result, as text, by fetching to the end.
    std::vector<std::string> Column(SQLHSTMT stmt, SQLUSMALLINT column) {
        // The cursor is left open at its end. A caller that wants to use the statement again
        // closes it first with SQL_CLOSE.
        std::vector<std::string> values;
        SQLRETURN rc;
        while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            char text[256] = "";
            SQLLEN length = 0;
            SQLGetData(stmt, column, SQL_C_CHAR, text, sizeof text, &length);
            // The length indicator is what separates NULL from an empty string, as both leave the
            // text empty.
            values.push_back(length == SQL_NULL_DATA ? "<null>" : text);
        }
        // The loop also stops on an error, so the last return code must show that the rows really
        // ran out. Otherwise a failed fetch would pass for a short result.
        EXPECT_EQ(rc, SQL_NO_DATA) << Diagnostic(SQL_HANDLE_STMT, stmt);
        return values;
    }
};

TEST_F(SystemOptions, RollbackLosesTheRowsAndCommitKeepsThemSeenFromASecondConnection) {
    SQLHDBC observer = SecondConnection();
    // The attribute belongs to this connection alone. The observer was opened separately and sees
    // only what this one has committed.
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS)
        << Diagnostic(SQL_HANDLE_DBC, dbc);
    Exec("INSERT INTO ledger VALUES (1, 'rolled back')");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM ledger", observer), 0);
    // SQLEndTran leaves the connection in manual commit mode, so this INSERT opens a new
    // transaction without any explicit begin.
    Exec("INSERT INTO ledger VALUES (2, 'committed')");
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM ledger", observer), 0) << "not visible before the commit";
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM ledger", observer), 1);
    // A count of 1 does not tell which row survived. The id does: row 1 was rolled back and row 2
    // was committed.
    EXPECT_EQ(QueryLong("SELECT id FROM ledger", observer), 2);
}

TEST_F(SystemOptions, TablesAndColumnsListTheDatabase) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    // Null for every name and for the type means no restriction, so the whole database is listed.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 5);
    auto names = Column(stmt, 3);
    // A set ignores order and leaves room for tables other than the two from SetUp.
    std::set<std::string> tables(names.begin(), names.end());
    EXPECT_TRUE(tables.count("ledger") && tables.count("extra")) << names.size();

    // The statement still has an open cursor after the rows are read, and another catalog call on
    // it would be refused until that is closed.
    SQLFreeStmt(stmt, SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(stmt, nullptr, 0, nullptr, 0, Sql("extra"), SQL_NTS, nullptr, 0)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    ASSERT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    // A lower bound rather than an exact number, because the count grew between ODBC versions and
    // a driver may append columns of its own.
    EXPECT_GE(columns, 12);
    char label[64] = "";
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLColAttribute(stmt, 4, SQL_DESC_NAME, label, sizeof label, &length, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(label, "COLUMN_NAME");
    std::vector<std::string> expected = {"code", "amount"};
    // Compared as a vector, so the columns must also come in the order of the CREATE TABLE.
    EXPECT_EQ(Column(stmt, 4), expected);
    SQLFreeStmt(stmt, SQL_CLOSE);
    // Reading column 4 used up the forward-only result, so the call is repeated to read column 5,
    // the type codes.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(stmt, nullptr, 0, nullptr, 0, Sql("extra"), SQL_NTS, nullptr, 0)));
    std::vector<std::string> types = {std::to_string(SQL_CHAR), std::to_string(SQL_NUMERIC)};
    EXPECT_EQ(Column(stmt, 5), types);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(SystemOptions, TypeInfoRowsAreFetchedAndDescribed) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetTypeInfo(stmt, SQL_ALL_TYPES))) << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_GE(columns, 15);
    char name[64] = "";
    SQLSMALLINT length = 0, type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0, nullable = 0;
    // The result is described before any row is fetched, so its metadata must be ready as soon as
    // SQLGetTypeInfo returns.
    ASSERT_EQ(SQLDescribeCol(stmt, 2, reinterpret_cast<SQLCHAR*>(name), sizeof name, &length, &type, &size, &digits,
                             &nullable),
              SQL_SUCCESS);
    EXPECT_STREQ(name, "DATA_TYPE");
    EXPECT_EQ(type, SQL_SMALLINT);
    auto dataTypes = Column(stmt, 2);
    std::set<std::string> served(dataTypes.begin(), dataTypes.end());
    for (int t : {SQL_INTEGER, SQL_VARCHAR, SQL_NUMERIC})
        EXPECT_TRUE(served.count(std::to_string(t))) << t;

    SQLFreeStmt(stmt, SQL_CLOSE);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetTypeInfo(stmt, SQL_INTEGER))) << Diagnostic(SQL_HANDLE_STMT, stmt);
    // With one type asked for, no row of another type may slip in.
    for (const std::string& t : Column(stmt, 2))
        EXPECT_EQ(t, std::to_string(SQL_INTEGER));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(SystemOptions, MaxRowsLimitsAFetch) {
    for (int i = 1; i <= 5; ++i)
        Exec("INSERT INTO ledger VALUES (" + std::to_string(i) + ", 'row')");
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    // The limit travels in the pointer argument itself: 2 is the value, not an address.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(2), 0), SQL_SUCCESS)
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    // The driver writes a full SQLULEN here, so a narrower variable would be overrun.
    SQLULEN maxRows = 0;
    ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, &maxRows, sizeof maxRows, nullptr), SQL_SUCCESS);
    EXPECT_EQ(maxRows, 2u);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT id FROM ledger ORDER BY id"), SQL_NTS)));
    std::vector<std::string> expected = {"1", "2"};
    // ORDER BY fixes which rows of the five come first, so the limit must leave exactly 1 and 2.
    // Column also checks that the cut looks like an ordinary end of data.
    EXPECT_EQ(Column(stmt, 1), expected);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

using SystemBeforeConnecting = vtest::SystemFixture;

// The manager keeps options set before connecting and replays them to the
// driver when it connects: manual commit asked for early stays manual.
TEST_F(SystemBeforeConnecting, AutocommitOffSetBeforeConnectingHolds) {
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
    SQLHDBC observer = SecondConnection();
    Exec("CREATE TABLE early (id INTEGER)");
    // In manual mode the CREATE TABLE may itself be part of the open transaction. Without this
    // commit the observer might find no table to count, and the later rollback could remove it.
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    Exec("INSERT INTO early VALUES (1)");
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM early", observer), 0) << "nothing is committed behind the application";
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_DBC, dbc);
    // Read on the writing connection itself: had the driver been in autocommit mode, the row would
    // have survived the rollback.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM early", dbc), 0);
}

}  // namespace
