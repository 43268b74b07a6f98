// Texts and doubles through the unixODBC driver manager and a real vordad,
// as PostgreSQL users' programs bind them: a signed text into an INTEGER
// column, doubles into NUMERIC(12,2) (R's sqlSave and pyodbc's
// setinputsizes bind them so), and texts that are no date read as dates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/system_fixture.h"

namespace {

using vtest::Diagnostic;

using vtest::Sql;

class TextAndDoubleConversions : public vtest::StatementFixture {
protected:
    // The values of one column, in order of n, as doubles.
    std::vector<double> Doubles(const char* query) {
        std::vector<double> values;
        SQLFreeStmt(stmt, SQL_CLOSE);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql(query), SQL_NTS))) << Diagnostic(SQL_HANDLE_STMT, stmt);
        while (SQLFetch(stmt) == SQL_SUCCESS) {
            double d = NAN;
            SQLLEN length = 0;
            EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_DOUBLE, &d, 0, &length), SQL_SUCCESS);
            values.push_back(d);
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return values;
    }
};

// "-2" as SQL_C_CHAR into INTEGER and SMALLINT, blanks and a plus sign as
// ODBC allows; the same as wide text; the limits of the column refused.
TEST_F(TextAndDoubleConversions, SignedTextIntoIntegerColumns) {
    Exec("CREATE TABLE signed_texts (n INTEGER, i INTEGER, s SMALLINT)");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("INSERT INTO signed_texts VALUES (?, ?, ?)"), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLINTEGER n = 0;
    char integer[32] = "", smallint[32] = "";
    SQLLEN nts = SQL_NTS, ntsToo = SQL_NTS;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, nullptr)));
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 10, 0, integer, sizeof integer, &nts)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_SMALLINT, 5, 0, smallint,
                                               sizeof smallint, &ntsToo)));
    struct Row {
        const char* integer;
        const char* smallint;
    } rows[] = {{"-2", "-2"}, {"+7", "  42  "}, {"-2147483648", "-32768"}, {" -0 ", "32767"}};
    for (const Row& r : rows) {
        std::strcpy(integer, r.integer);
        std::strcpy(smallint, r.smallint);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << r.integer << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
        ++n;
    }
    std::strcpy(integer, "2147483648");
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(State(), "22003");
    std::strcpy(integer, "1");
    std::strcpy(smallint, "--1");
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(State(), "22018");  // the driver's 22005, as ODBC 3 names it
    // A wide text of an ODBC 3 application reads the same way.
    SQLWCHAR wide[] = {'-', '2', '0', 0};
    SQLLEN wideLength = SQL_NTS;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_INTEGER, 10, 0, wide, sizeof wide, &wideLength)));
    std::strcpy(smallint, "1");
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    EXPECT_EQ(Doubles("SELECT i FROM signed_texts ORDER BY n"), (std::vector<double>{-2, 7, -2147483648.0, 0, -20}));
    EXPECT_EQ(Doubles("SELECT s FROM signed_texts ORDER BY n"), (std::vector<double>{-2, 42, -32768, 32767, 1}));
}

// SQL_C_DOUBLE into NUMERIC(12,2): the amounts R's sqlSave sends for a data
// frame, each stored as the two-place decimal that reads as the double.
TEST_F(TextAndDoubleConversions, DoublesIntoNumeric12_2) {
    Exec("CREATE TABLE amounts (n INTEGER, a NUMERIC(12,2))");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("INSERT INTO amounts VALUES (?, ?)"), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLINTEGER n = 0;
    double amount = 0;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, nullptr)));
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_NUMERIC, 12, 2, &amount, 0, nullptr)));
    struct Row {
        double sent;
        double stored;
    } rows[] = {{-0.01, -0.01}, {0.01, 0.01},  {0.0123, 0.01},       {0.1, 0.1}, {0.05, 0.05},
                {0.011, 0.01},  {0.005, 0.01}, {12345.67, 12345.67}, {-0.0, 0},  {9999999999.99, 9999999999.99}};
    std::vector<double> expected;
    for (const Row& r : rows) {
        amount = r.sent;
        EXPECT_EQ(SQLExecute(stmt), SQL_SUCCESS) << r.sent << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
        expected.push_back(r.stored);
        ++n;
    }
    for (double tooLarge : {1e15, 1e10, double(NAN), double(INFINITY)}) {
        amount = tooLarge;
        EXPECT_EQ(SQLExecute(stmt), SQL_ERROR) << tooLarge;
        EXPECT_EQ(State(), "22003") << tooLarge << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    EXPECT_EQ(Doubles("SELECT a FROM amounts ORDER BY n"), expected);
    // The text of a value as the engine keeps it reads as the same amount.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT a FROM amounts WHERE n = 2"), SQL_NTS)));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char text[32] = "";
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_EQ(std::strtod(text, nullptr), 0.01) << text;
}

// Texts that are no date, and days the calendar lacks, are refused and
// nothing reaches the application's structure; a date, its escape and a
// timestamp at midnight are read; a timestamp's time of day is cut.
TEST_F(TextAndDoubleConversions, TextsReadAsDates) {
    Exec("CREATE TABLE day_texts (n INTEGER, v VARCHAR(40))");
    struct Row {
        const char* text;
        SQLRETURN rc;
        const char* state;  // of a refusal or a cut
    } rows[] = {
        {"", SQL_ERROR, "22018"},
        {"abc", SQL_ERROR, "22018"},
        {"2024-2-29", SQL_ERROR, "22018"},
        {"2024-02-30", SQL_ERROR, "22008"},
        {"2024-13-01", SQL_ERROR, "22008"},
        {"2024-02-29", SQL_SUCCESS, nullptr},
        {" {d '2024-02-29'} ", SQL_SUCCESS, nullptr},
        {"2024-02-29 00:00:00", SQL_SUCCESS, nullptr},
        {"2024-02-29 10:11:12", SQL_SUCCESS_WITH_INFO, "01S07"},
    };
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("INSERT INTO day_texts VALUES (?, ?)"), SQL_NTS)));
    SQLINTEGER n = 0;
    char text[48] = "";
    SQLLEN nts = SQL_NTS;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, nullptr)));
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, text, sizeof text, &nts)));
    for (const Row& r : rows) {
        std::strcpy(text, r.text);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << Diagnostic(SQL_HANDLE_STMT, stmt);
        ++n;
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT v FROM day_texts ORDER BY n"), SQL_NTS)));
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("'") + r.text + "'");
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, stmt);
        DATE_STRUCT date;
        std::memset(&date, 0xAB, sizeof date);
        SQLLEN length = 12345;
        EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_DATE, &date, sizeof date, &length), r.rc);
        if (r.rc == SQL_ERROR) {
            // The states as the driver manager gives them to an ODBC 3
            // application.
            EXPECT_EQ(State(), r.state) << Diagnostic(SQL_HANDLE_STMT, stmt);
            DATE_STRUCT untouched;
            std::memset(&untouched, 0xAB, sizeof untouched);
            EXPECT_EQ(std::memcmp(&date, &untouched, sizeof date), 0) << "the structure was written";
            EXPECT_EQ(length, 12345) << "the length was written";
            continue;
        }
        if (r.state) {
            EXPECT_EQ(State(), r.state) << Diagnostic(SQL_HANDLE_STMT, stmt);
        }
        EXPECT_EQ(length, SQLLEN(sizeof date));
        EXPECT_EQ(date.year, 2024);
        EXPECT_EQ(date.month, 2);
        EXPECT_EQ(date.day, 29);
    }
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

// A text parameter into a DATE column: the literals are sent, anything
// else is refused before the server sees it.
TEST_F(TextAndDoubleConversions, TextParametersIntoADateColumn) {
    Exec("CREATE TABLE days (n INTEGER, d DATE)");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("INSERT INTO days VALUES (?, ?)"), SQL_NTS)));
    SQLINTEGER n = 0;
    char text[48] = "";
    SQLLEN nts = SQL_NTS;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, nullptr)));
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DATE, 10, 0, text, sizeof text, &nts)));
    struct Row {
        const char* text;
        const char* state;  // nullptr: stored
    } rows[] = {
        {"", "22018"},
        {"abc", "22018"},
        {"2024-02-30", "22008"},
        {"2024-02-29 10:11:12", "01004"},  // the time of day would be lost
        {"2024-02-29", nullptr},
        {"{d '2024-03-01'}", nullptr},
        {"  2024-03-02 00:00:00  ", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("'") + r.text + "'");
        std::strcpy(text, r.text);
        SQLRETURN rc = SQLExecute(stmt);
        if (r.state) {
            EXPECT_EQ(rc, SQL_ERROR);
            EXPECT_EQ(State(), r.state) << Diagnostic(SQL_HANDLE_STMT, stmt);
        } else {
            EXPECT_TRUE(SQL_SUCCEEDED(rc)) << Diagnostic(SQL_HANDLE_STMT, stmt);
        }
        ++n;
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT d FROM days ORDER BY n"), SQL_NTS)));
    for (int day : {29, 1, 2}) {
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, stmt);
        DATE_STRUCT date = {};
        SQLLEN length = 0;
        ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_DATE, &date, sizeof date, &length), SQL_SUCCESS)
            << Diagnostic(SQL_HANDLE_STMT, stmt);
        EXPECT_EQ(date.year, 2024);
        EXPECT_EQ(date.day, day);
    }
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

// pyodbc: a str into an INTEGER column and a float (and a Decimal) into
// NUMERIC(12,2) through setinputsizes, which binds the float as
// SQL_C_DOUBLE for SQL_NUMERIC 12, 2.
TEST_F(TextAndDoubleConversions, PyodbcSignedTextAndAmounts) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    std::string script = dir.File("conversions.py");
    vtest::WriteFile(script, R"py(import decimal, sys
import pyodbc
cnxn = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = cnxn.cursor()
cursor.execute("CREATE TABLE py_amounts (n INTEGER, i INTEGER, a NUMERIC(12,2))")
sizes = [(pyodbc.SQL_INTEGER, 0, 0), (pyodbc.SQL_INTEGER, 0, 0), (pyodbc.SQL_NUMERIC, 12, 2)]
rows = [(1, "-2", 0.01), (2, " +7 ", -0.01), (3, "-0", 0.0123), (4, "42", 0.005), (5, "-2147483648", 12345.67),
        (6, "1", decimal.Decimal("0.01"))]
for row in rows:
    cursor.setinputsizes(sizes)
    cursor.execute("INSERT INTO py_amounts VALUES (?, ?, ?)", *row)
for row, state in [((7, "2147483648", 1.0), "22003"), ((8, "1", 1e15), "22003"), ((9, "1-", 1.0), "22018")]:
    cursor.setinputsizes(sizes)
    try:
        cursor.execute("INSERT INTO py_amounts VALUES (?, ?, ?)", *row)
        raise SystemExit("accepted %r" % (row,))
    except pyodbc.Error as e:
        assert e.args[0] == state, (row, e)
back = [(n, i, float(a)) for n, i, a in cursor.execute("SELECT n, i, a FROM py_amounts ORDER BY n").fetchall()]
assert back == [(1, -2, 0.01), (2, 7, -0.01), (3, 0, 0.01), (4, 42, 0.01), (5, -2147483648, 12345.67),
                (6, 1, 0.01)], back
print("conversions: all checks passed")
)py");
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + python + " '" + script + "' 'DSN=" + dsn +
                                            ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("conversions: all checks passed"), std::string::npos) << output;
}

}  // namespace
