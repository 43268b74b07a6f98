// The catalogs, server-facts and describe-param extensions through the
// unixODBC driver manager against a real vordad, on both engines: the keys
// of the sample database, information items from the server, parameter
// types from the engine. With Extensions=No (VORDO_TEST_EXTENSIONS) every
// answer is the base protocol's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/system_fixture.h"

namespace {

using vtest::Diagnostic;

// Takes a plain pointer and copies nothing, so the result is valid as long as the text itself. The
// cast only satisfies the ODBC prototypes; string literals passed through it must not be written
// to.
SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Decides in each test whether the extended answers or the base protocol's are expected. An unset
// variable means the extensions are on.
bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcasecmp(e, "no") == 0;
}
// Looks only at whether the variable exists, not at its value.
bool OnPostgres() { return getenv("VORDO_TEST_POSTGRES") != nullptr; }

// The keys of packaging/sample.sql, in types both engines take.
const char* const kSampleKeys[] = {
    "CREATE TABLE departments (id SMALLINT PRIMARY KEY, name VARCHAR(40) NOT NULL)",
    "CREATE TABLE employees (id INTEGER PRIMARY KEY, department SMALLINT NOT NULL REFERENCES departments(id),"
    " name VARCHAR(60) NOT NULL)",
    "CREATE TABLE products (id INTEGER PRIMARY KEY, name VARCHAR(80) NOT NULL)",
    "CREATE TABLE orders (id BIGINT PRIMARY KEY, taken_by INTEGER NOT NULL REFERENCES employees(id))",
    "CREATE TABLE order_lines (order_id BIGINT NOT NULL REFERENCES orders(id), line SMALLINT NOT NULL,"
    " product INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE, quantity INTEGER NOT NULL,"
    " PRIMARY KEY (order_id, line))",
};

// Each test works on one connection and one statement over the sample tables. A catalog call opens
// a result on stmt, ColumnName may look at its description, and Rows then reads it to the end and
// closes it, which leaves the same statement ready for the next call.
class KeysAndFacts : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << Diagnostic(SQL_HANDLE_DBC, dbc);
        // The order of the array matters: a table must exist before another one references it, so
        // departments comes before employees and orders before order_lines.
        for (const char* sql : kSampleKeys)
            Exec(sql);
        // Allocated once for the whole test, after the tables exist; tests reuse it instead of
        // allocating their own.
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        // Null when the set-up failed before the allocation, since TearDown runs even then.
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }
    // The record starts with the SQLSTATE, so tests take its first five characters to compare the
    // state alone.
    std::string Error() { return Diagnostic(SQL_HANDLE_STMT, stmt); }

    // The rows of the open result, the named columns of each joined by '|'.
    std::vector<std::string> Rows(std::vector<SQLUSMALLINT> columns) {
        // Asking for columns 3, 4 and 5 of a primary key result gives strings such as
        // "order_lines|order_id|1". Pass the numbers in ascending order, the only order in which
        // ODBC promises that SQLGetData works with every driver.
        std::vector<std::string> rows;
        SQLRETURN rc;
        while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            std::string row;
            for (SQLUSMALLINT c : columns) {
                char text[256] = "";
                SQLLEN length = 0;
                SQLGetData(stmt, c, SQL_C_CHAR, text, sizeof text, &length);
                // NULL is written as <null> to keep it apart from an empty string, and the
                // separator is left out before the first requested column.
                row += (c == columns.front() ? "" : "|") + std::string(length == SQL_NULL_DATA ? "<null>" : text);
            }
            rows.push_back(row);
        }
        // The loop also ends on an error, so the last code is checked: a failure halfway must not
        // pass for a short result.
        EXPECT_EQ(rc, SQL_NO_DATA) << Error();
        // Closes the cursor but keeps the handle; without this the next catalog call on the
        // statement would meet a cursor that is still open.
        SQLFreeStmt(stmt, SQL_CLOSE);
        return rows;
    }
    // Needs an open result, so it is called before Rows. A failed call is not reported by itself
    // but gives an empty name, which then fails the caller's comparison.
    std::string ColumnName(SQLUSMALLINT column) {
        char name[64] = "";
        SQLSMALLINT length = 0;
        SQLColAttribute(stmt, column, SQL_DESC_NAME, name, sizeof name, &length, nullptr);
        return name;
    }
    // Without the extension the driver manager answers for the driver.
    void ExpectAbsent(SQLRETURN rc) {
        EXPECT_EQ(rc, SQL_ERROR);
        // IM001 is the state for a function the driver does not support.
        EXPECT_EQ(Error().substr(0, 5), "IM001");
    }
    std::string InfoText(SQLUSMALLINT item) {
        char text[2048] = "";
        SQLSMALLINT length = 0;
        // Only a plain SQL_SUCCESS is accepted, so a text cut to the buffer, which gives
        // SQL_SUCCESS_WITH_INFO, fails the test. The large buffer is there for long items such as
        // the keyword list.
        EXPECT_EQ(SQLGetInfo(dbc, item, text, sizeof text, &length), SQL_SUCCESS) << item;
        return text;
    }
    // T must have the width ODBC defines for the item, SQLUSMALLINT for 16-bit items and
    // SQLUINTEGER for 32-bit ones and bit masks. SQLGetInfo ignores the buffer length for numbers,
    // so a type that is too narrow would be written past its end.
    template <class T>
    T InfoNumber(SQLUSMALLINT item) {
        T value = 0;
        EXPECT_EQ(SQLGetInfo(dbc, item, &value, sizeof value, nullptr), SQL_SUCCESS) << item;
        return value;
    }

    // Shared by the helpers and the tests; a result left open on it gets in the way of the next
    // call.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(KeysAndFacts, PrimaryKeysOfTheSampleTablesInKeyOrder) {
    // The null qualifier and owner leave the search unrestricted, so the table name alone selects.
    SQLRETURN rc = SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, Sql("order_lines"), SQL_NTS);
    if (ExtensionsOff())
        return ExpectAbsent(rc);
    ASSERT_EQ(rc, SQL_SUCCESS) << Error();
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    EXPECT_EQ(columns, 6);
    EXPECT_EQ(ColumnName(1), "TABLE_QUALIFIER");
    EXPECT_EQ(ColumnName(5), "KEY_SEQ");
    std::vector<std::string> expected = {"order_lines|order_id|1", "order_lines|line|2"};
    EXPECT_EQ(Rows({3, 4, 5}), expected);

    // The table was created in lower case, and the answer must carry that stored name, not the
    // spelling that was asked for.
    ASSERT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, Sql("EMPLOYEES"), SQL_NTS), SQL_SUCCESS) << Error();
    EXPECT_EQ(Rows({3, 4, 5}), std::vector<std::string>{"employees|id|1"}) << "names match without regard to case";
    // An unknown table is no error: the call succeeds with an empty result.
    ASSERT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, Sql("no_such_table"), SQL_NTS), SQL_SUCCESS) << Error();
    EXPECT_TRUE(Rows({3}).empty());
}

TEST_F(KeysAndFacts, ForeignKeysInBothDirections) {
    // The primary key table given: the keys that reference it, by
    // referencing table.
    SQLRETURN rc =
        SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, Sql("employees"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
    if (ExtensionsOff())
        return ExpectAbsent(rc);
    ASSERT_EQ(rc, SQL_SUCCESS) << Error();
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    EXPECT_EQ(columns, 13);
    EXPECT_EQ(ColumnName(3), "PKTABLE_NAME");
    EXPECT_EQ(ColumnName(8), "FKCOLUMN_NAME");
    EXPECT_EQ(ColumnName(13), "PK_NAME");
    // Only orders.taken_by refers to employees. The reference from employees to departments runs
    // the other way and must not appear.
    EXPECT_EQ(Rows({3, 4, 7, 8, 9}), std::vector<std::string>{"employees|id|orders|taken_by|1"});

    // The foreign key table given: its keys, by referenced table; the rules
    // in ODBC 2.0's values (NO ACTION as restrict, CASCADE 0).
    ASSERT_EQ(
        SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, Sql("order_lines"), SQL_NTS),
        SQL_SUCCESS)
        << Error();
    // The last two numbers are the update and the delete rule. The key to products is declared ON
    // DELETE CASCADE, so its delete rule is 0 while its update rule stays 1; the key to orders
    // declares no rule and has 1 for both.
    std::vector<std::string> lines = {"orders|id|order_lines|order_id|1|1|1", "products|id|order_lines|product|1|1|0"};
    EXPECT_EQ(Rows({3, 4, 7, 8, 9, 10, 11}), lines);

    // Both: the one key between them.
    ASSERT_EQ(SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, Sql("products"), SQL_NTS, nullptr, 0, nullptr, 0,
                             Sql("order_lines"), SQL_NTS),
              SQL_SUCCESS)
        << Error();
    // With both tables given, the reference from order_lines to orders drops out, although it
    // belongs to the same referencing table.
    EXPECT_EQ(Rows({3, 7, 8}), std::vector<std::string>{"products|order_lines|product"});

    // Neither: refused by the server (S1009, which the manager shows an
    // ODBC 3 application as HY009).
    EXPECT_EQ(SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(Error().substr(0, 5), "HY009");
}

TEST_F(KeysAndFacts, ColumnPrivilegesAndProcedures) {
    // The column argument is a pattern: na% selects name and leaves out id.
    SQLRETURN rc = SQLColumnPrivileges(stmt, nullptr, 0, nullptr, 0, Sql("products"), SQL_NTS, Sql("na%"), SQL_NTS);
    if (ExtensionsOff())
        return ExpectAbsent(rc);
    ASSERT_EQ(rc, SQL_SUCCESS) << Error();
    // One row for each privilege, in alphabetical order, as the comparison depends on the order of
    // the rows.
    std::vector<std::string> expected = {"products|name|INSERT", "products|name|REFERENCES", "products|name|SELECT",
                                         "products|name|UPDATE"};
    EXPECT_EQ(Rows({3, 4, 7}), expected);

    // Created only here, because SQLite has no statement for it. The two parameters and the return
    // type give three different types to recognise below.
    if (OnPostgres())
        Exec(
            "CREATE FUNCTION order_total(o BIGINT, discount NUMERIC(5,2)) RETURNS INTEGER LANGUAGE SQL AS "
            "'SELECT CAST(SUM(quantity) AS INTEGER) FROM order_lines WHERE order_id = o'");
    // Both procedure calls are made on either engine: on SQLite they must succeed and return no
    // rows, not fail.
    ASSERT_EQ(SQLProcedures(stmt, nullptr, 0, nullptr, 0, Sql("order%"), SQL_NTS), SQL_SUCCESS) << Error();
    std::vector<std::string> procedures = Rows({3, 8});
    ASSERT_EQ(SQLProcedureColumns(stmt, nullptr, 0, nullptr, 0, Sql("order_total"), SQL_NTS, nullptr, 0), SQL_SUCCESS)
        << Error();
    std::vector<std::string> arguments = Rows({4, 5, 6});
    if (!OnPostgres()) {
        EXPECT_TRUE(procedures.empty()) << "SQLite has no procedures";
        EXPECT_TRUE(arguments.empty());
        return;
    }
    EXPECT_EQ(procedures, std::vector<std::string>{"order_total|" + std::to_string(SQL_PT_FUNCTION)});
    // The return value comes first, with an empty name and the column type 5 (SQL_RETURN_VALUE);
    // the parameters follow in declared order with type 1 (SQL_PARAM_INPUT). An empty name must
    // arrive as an empty string, since a NULL would read <null>.
    std::vector<std::string> columns = {"|5|" + std::to_string(SQL_INTEGER), "o|1|" + std::to_string(SQL_BIGINT),
                                        "discount|1|" + std::to_string(SQL_NUMERIC)};
    EXPECT_EQ(arguments, columns);
}

TEST_F(KeysAndFacts, TheDriverManagerLearnsWhichCatalogsThereAre) {
    for (SQLUSMALLINT f : {SQL_API_SQLPRIMARYKEYS, SQL_API_SQLFOREIGNKEYS, SQL_API_SQLPROCEDURES,
                           SQL_API_SQLPROCEDURECOLUMNS, SQL_API_SQLCOLUMNPRIVILEGES}) {
        // Neither SQL_TRUE nor SQL_FALSE, so an answer that was never written is noticed.
        SQLUSMALLINT exists = 2;
        ASSERT_EQ(SQLGetFunctions(dbc, f, &exists), SQL_SUCCESS);
        // The same knowledge makes the manager refuse these calls with IM001 when the extensions
        // are off, which ExpectAbsent checks in the other tests.
        EXPECT_EQ(exists, ExtensionsOff() ? SQL_FALSE : SQL_TRUE) << f;
    }
}

TEST_F(KeysAndFacts, InformationItemsFromTheServer) {
    // The base protocol's answers do not depend on the engine, so this branch makes no distinction
    // between the two.
    if (ExtensionsOff()) {
        EXPECT_EQ(InfoNumber<SQLUSMALLINT>(SQL_TXN_CAPABLE), SQL_TC_NONE);
        EXPECT_EQ(InfoText(SQL_IDENTIFIER_QUOTE_CHAR), "|");
        EXPECT_EQ(InfoText(SQL_DATA_SOURCE_READ_ONLY), "Y");
        EXPECT_EQ(InfoText(SQL_DBMS_NAME), "Vorda");
        EXPECT_EQ(InfoNumber<SQLUSMALLINT>(SQL_MAX_TABLE_NAME_LEN), 30);
        EXPECT_EQ(InfoNumber<SQLUINTEGER>(SQL_STRING_FUNCTIONS), 0u);
        return;
    }
    // The scalar functions are those vordad translates in {fn ...}: a
    // function announced here runs.
    SQLUINTEGER strings = InfoNumber<SQLUINTEGER>(SQL_STRING_FUNCTIONS);
    // The items are bit masks with one bit per function; a single bit from each group is tested,
    // so announcing more functions does not break the test.
    EXPECT_NE(strings & SQL_FN_STR_UCASE, 0u) << strings;
    EXPECT_NE(InfoNumber<SQLUINTEGER>(SQL_NUMERIC_FUNCTIONS) & SQL_FN_NUM_ABS, 0u);
    EXPECT_NE(InfoNumber<SQLUINTEGER>(SQL_TIMEDATE_FUNCTIONS) & SQL_FN_TD_YEAR, 0u);
    EXPECT_NE(InfoNumber<SQLUINTEGER>(SQL_SYSTEM_FUNCTIONS) & SQL_FN_SYS_IFNULL, 0u);
    // Runs functions from the announced groups: ABS(-4) is 4 and the length of 'ABC' is 3,
    // together 7.
    EXPECT_EQ(QueryLong("SELECT {fn ABS(-4)} + {fn LENGTH({fn UCASE('abc')})}"), 7);
    EXPECT_EQ(InfoNumber<SQLUSMALLINT>(SQL_TXN_CAPABLE), SQL_TC_ALL);
    EXPECT_EQ(InfoText(SQL_IDENTIFIER_QUOTE_CHAR), "\"");
    EXPECT_EQ(InfoText(SQL_DATA_SOURCE_READ_ONLY), "N");
    EXPECT_EQ(InfoText(SQL_DBMS_NAME), OnPostgres() ? "PostgreSQL" : "SQLite");
    EXPECT_EQ(InfoText(SQL_PROCEDURES), OnPostgres() ? "Y" : "N");
    std::string version = InfoText(SQL_DBMS_VER);
    // ODBC wants the form ##.##.####, optionally followed by a blank and the product's own
    // version. The points stand at positions 2 and 5 and the blank at 10, so "03.45.0001 3.45.1"
    // yields ".. ". A text too short for anything after the blank yields an empty string and
    // fails.
    EXPECT_EQ(version.size() > 11 ? version.substr(2, 1) + version.substr(5, 1) + version.substr(10, 1) : "", ".. ")
        << version;
    EXPECT_EQ(InfoNumber<SQLUINTEGER>(SQL_TXN_ISOLATION_OPTION),
              static_cast<SQLUINTEGER>(SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED | SQL_TXN_REPEATABLE_READ |
                                       SQL_TXN_SERIALIZABLE));
    EXPECT_EQ(InfoNumber<SQLUINTEGER>(SQL_DEFAULT_TXN_ISOLATION),
              static_cast<SQLUINTEGER>(OnPostgres() ? SQL_TXN_READ_COMMITTED : SQL_TXN_SERIALIZABLE));
    // Zero is ODBC's answer for no limit or an unknown one; PostgreSQL cuts names at 63 bytes.
    EXPECT_EQ(InfoNumber<SQLUSMALLINT>(SQL_MAX_TABLE_NAME_LEN), OnPostgres() ? 63 : 0);
    EXPECT_EQ(InfoNumber<SQLUSMALLINT>(SQL_MAX_COLUMNS_IN_TABLE), OnPostgres() ? 1600 : 2000);
    // The engine's own reserved words, none of ODBC's.
    std::string keywords = "," + InfoText(SQL_KEYWORDS) + ",";
    // The list is wrapped in commas above so that the first and last words can be found too, and
    // so that a longer word containing SELECT does not match.
    EXPECT_EQ(keywords.find(",SELECT,"), std::string::npos) << keywords;
    EXPECT_NE(keywords.find(OnPostgres() ? ",ILIKE," : ",PRAGMA,"), std::string::npos) << keywords;

    // The transactions it reports work: a rollback undoes a row.
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    // Autocommit is off by now, so the row stays in an open transaction until the rollback. The
    // set-up leaves departments empty, hence the count of 0 afterwards.
    Exec("INSERT INTO departments VALUES (7, 'gone')");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM departments"), 0);
}

TEST_F(KeysAndFacts, DescribeParamGivesTheEnginesTypeWhereItKnowsIt) {
    // The statement is only prepared, never executed: the descriptions must be available without
    // values for the markers.
    ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO employees (id, department, name) VALUES (?, ?, ?)"), SQL_NTS),
              SQL_SUCCESS)
        << Error();
    SQLSMALLINT type = 0, scale = -1, nullable = -1;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeParam(stmt, 1, &type, &size, &scale, &nullable), SQL_SUCCESS) << Error();
    // Only PostgreSQL with the extension supplies types for the markers; in the other combinations
    // each marker is described as a VARCHAR of 255.
    if (OnPostgres() && !ExtensionsOff()) {
        EXPECT_EQ(type, SQL_INTEGER);
        // The size of an integer type is its number of decimal digits: 10 for INTEGER and 5 for
        // SMALLINT below.
        EXPECT_EQ(size, 10u);
        ASSERT_EQ(SQLDescribeParam(stmt, 2, &type, &size, &scale, &nullable), SQL_SUCCESS) << Error();
        EXPECT_EQ(type, SQL_SMALLINT);
        EXPECT_EQ(size, 5u);
        // PostgreSQL infers the type without the column's length: a
        // character varying of no bound, described as results describe it.
        ASSERT_EQ(SQLDescribeParam(stmt, 3, &type, &size, &scale, &nullable), SQL_SUCCESS) << Error();
        EXPECT_EQ(type, SQL_LONGVARCHAR);
    } else {
        EXPECT_EQ(type, SQL_VARCHAR);
        EXPECT_EQ(size, 255u);
    }
    // Holds for both branches, since neither source tells whether a marker may be NULL; the value
    // comes from the last call that succeeded.
    EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);
    // S1093, as the manager shows it an ODBC 3 application.
    EXPECT_EQ(SQLDescribeParam(stmt, 4, &type, &size, &scale, &nullable), SQL_ERROR);
    EXPECT_EQ(Error().substr(0, 5), "07009");
}

// pyodbc's primaryKeys() and foreignKeys() on the same tables.
TEST_F(KeysAndFacts, PyodbcReadsTheKeys) {
    std::string python = vtest::PythonWithPyodbc();
    // The skip comes after the set-up has run, and TearDown still releases the statement and the
    // connection.
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    // The connection string is quoted because its semicolons would otherwise end the shell
    // command. The last word tells the client whether to expect keys or their absence, and the
    // timeout turns a hang into a failing exit code.
    auto [code, output] =
        vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 60 " + python + " '" +
                          VORDO_SOURCE_DIR "/tests/system/clients/pyodbc_keys_client.py' 'DSN=" + dsn +
                          ";UID=demo;PWD=secret' " + (ExtensionsOff() ? "absent" : "present") + " 2>&1");
    EXPECT_EQ(code, 0) << output;
    // The closing line is required besides the exit code, so a client that ends early with 0 does
    // not pass.
    EXPECT_NE(output.find("pyodbc keys: all checks passed"), std::string::npos) << output;
}

}  // namespace
