// Values through the driver manager and a real vordad and back: extreme
// doubles read as text, and timestamps with every fraction digit the
// engine keeps (described so, and through pyodbc).
#include <gtest/gtest.h>

#include <cstdlib>
#include <strings.h>
#include <sql.h>
#include <sqlext.h>
#include <string>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/system_fixture.h"

namespace {

using vtest::Diagnostic;

using vtest::Sql;

using ValuesRoundTrip = vtest::StatementFixture;

// Stored from SQL_C_DOUBLE, read back as SQL_C_CHAR: the text of twelve
// significant digits, in exponent form outside the fixed range, and a
// text that reads back as the value (to twelve digits), never as zero.
TEST_F(ValuesRoundTrip, ExtremeDoublesAsText) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {-2.5e-300, "-2.5E-300"},
        {1e300, "1E+300"},
        {1e21, "1E+21"},
        {-1.7976931348623157e308, "-1.79769313486E+308"},
        {1.5e-10, "1.5E-10"},
        {-1e-5, "-0.00001"},
        {9999999999990000.0, "9999999999990000"},
        {123.456, "123.456"},
    };
    Exec("CREATE TABLE extreme_doubles (n INTEGER, d DOUBLE PRECISION)");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("INSERT INTO extreme_doubles VALUES (?, ?)"), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLINTEGER n = 0;
    double value = 0;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &n, 0, nullptr)));
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &value, 0, nullptr)));
    for (const Case& c : cases) {
        value = c.value;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << c.text << ": " << Diagnostic(SQL_HANDLE_STMT, stmt);
        ++n;
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT d, d FROM extreme_doubles ORDER BY n"), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Diagnostic(SQL_HANDLE_STMT, stmt);
        char text[32] = "";
        SQLLEN length = 0;
        ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS)
            << Diagnostic(SQL_HANDLE_STMT, stmt);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, SQLLEN(std::string(c.text).size()));
        char twelve[40];
        std::snprintf(twelve, sizeof twelve, "%.11e", c.value);
        EXPECT_EQ(std::strtod(text, nullptr), std::strtod(twelve, nullptr));
        double back = 0;
        ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_DOUBLE, &back, 0, &length), SQL_SUCCESS);
        EXPECT_EQ(back, c.value);
    }
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

// An exponent form is delivered whole or refused: a buffer one byte short
// gives "22003", never a cut mantissa.
TEST_F(ValuesRoundTrip, ExponentFormWholeOrRefused) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT CAST(1e300 AS DOUBLE PRECISION)"), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char text[7] = "";
    SQLLEN length = 0;
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, text, 6, &length), SQL_ERROR);
    EXPECT_EQ(Diagnostic(SQL_HANDLE_STMT, stmt).substr(0, 5), "22003");
    EXPECT_EQ(length, 6);
}

// The fraction digits of a TIMESTAMP column: those the engine keeps.
int TimestampScale() { return vtest::VordadProcess::OnPostgres() ? 6 : 9; }

// A TIMESTAMP column is described with the engine's fraction digits, and
// its display size counts them, so that a program laying out columns by
// it (isql) shows them whole.
TEST_F(ValuesRoundTrip, TimestampDescribedWithItsFraction) {
    Exec("CREATE TABLE stamps (v TIMESTAMP)");
    Exec("INSERT INTO stamps VALUES ('2024-02-29 13:14:15.123456')");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql("SELECT v FROM stamps"), SQL_NTS)))
        << Diagnostic(SQL_HANDLE_STMT, stmt);
    SQLCHAR name[32];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_TRUE(
        SQL_SUCCEEDED(SQLDescribeCol(stmt, 1, name, sizeof name, &nameLength, &type, &size, &digits, &nullable)));
    EXPECT_EQ(size, SQLULEN(20 + TimestampScale()));
    EXPECT_EQ(digits, TimestampScale());
    SQLLEN display = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColAttribute(stmt, 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display)));
    EXPECT_EQ(display, 20 + TimestampScale());
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    char text[40] = "";
    SQLLEN length = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "2024-02-29 13:14:15.123456");
    EXPECT_LE(length, display);
}

// pyodbc sends a datetime with as many fraction digits as the type
// catalogue's TIMESTAMP size allows: all six of its microseconds come back.
TEST_F(ValuesRoundTrip, PyodbcDatetimeKeepsItsMicroseconds) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    std::string script = dir.File("microseconds.py");
    vtest::WriteFile(script, R"py(import datetime, sys
import pyodbc
cnxn = pyodbc.connect(sys.argv[1], autocommit=True)
cursor = cnxn.cursor()
cursor.execute("CREATE TABLE micro (n INTEGER, v TIMESTAMP)")
values = [datetime.datetime(2024, 2, 29, 13, 14, 15, 123456), datetime.datetime(1999, 12, 31, 23, 59, 59, 999999),
          datetime.datetime(2000, 1, 1, 0, 0, 0, 1), datetime.datetime(2000, 1, 1, 0, 0, 0)]
for n, v in enumerate(values):
    cursor.execute("INSERT INTO micro VALUES (?, ?)", n, v)
back = [row[0] for row in cursor.execute("SELECT v FROM micro ORDER BY n").fetchall()]
assert back == values, back
row = cursor.execute("SELECT n FROM micro WHERE v = ?", values[0]).fetchone()
assert row is not None and row[0] == 0, row
print("microseconds: all checks passed")
)py");
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + python + " '" + script + "' 'DSN=" + dsn +
                                            ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("microseconds: all checks passed"), std::string::npos) << output;
}

// Names quoted with the quote character the driver announces run on both
// engines, a bar inside a name included: the engine's own '"' that vordad
// reports (server-facts), or the driver's "|" without it. DBI's own
// quote_identifier cannot build bar-quoted names: it doubles the quote with
// a pattern in which "|" is an alternation (so it puts bars between all
// characters); the test shows that too, so that a DBI that mends it is
// noticed.
TEST_F(ValuesRoundTrip, PerlNamesQuotedWithTheAnnouncedCharacter) {
    if (!vtest::Succeeds("perl -MDBD::ODBC -e 1"))
        GTEST_SKIP() << "no Perl DBD::ODBC (libdbd-odbc-perl)";
    std::string script = dir.File("quote_identifier.pl");
    vtest::WriteFile(script, R"pl(use strict; use warnings; use DBI;
my $dbh = DBI->connect("dbi:ODBC:$ARGV[0]", "demo", "secret", {RaiseError => 1, PrintError => 0});
my $q = $dbh->get_info(29);
die "quote $q" unless $q eq $ARGV[1];
print "dbi quote_identifier: ", $dbh->quote_identifier("ab"), "\n";
my ($t, $c, $d) = map { my $n = $_; $n =~ s/\Q$q\E/$q$q/g; "$q$n$q" } ("odd table", "my col", "a|b");
die "quoted as $d" unless $d eq ($q eq '|' ? '|a||b|' : '"a|b"');
$dbh->do("CREATE TABLE $t ($c VARCHAR(10), $d INTEGER)");
$dbh->do("INSERT INTO $t ($c, $d) VALUES (?, ?)", undef, "x", 7);
my ($text, $n) = $dbh->selectrow_array("SELECT $c || '|', $d FROM $t WHERE $d = ?", undef, 7);
die "read $text $n" unless $text eq 'x|' && $n == 7;
print "bar names: all checks passed\n";
)pl");
    const char* extensions = getenv("VORDO_TEST_EXTENSIONS");
    bool bars = extensions && strcasecmp(extensions, "no") == 0;
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + "perl '" + script + "' '" + dsn + "' '" +
                                            (bars ? "|" : "\"") + "' 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("bar names: all checks passed"), std::string::npos) << output;
    EXPECT_NE(output.find(bars ? "dbi quote_identifier: |||a||b|||" : "dbi quote_identifier: \"ab\""),
              std::string::npos)
        << output;
}

}  // namespace
