// ODBC escape clauses through the unixODBC driver manager on vordad, on
// SQLite and (rerun) on PostgreSQL: every kind of clause and every scalar
// function vordad announces, with its result; clauses inside literals,
// quoted names and comments left alone; SQL_NOSCAN leaving the text to the
// engine; malformed clauses refused; and SQLNativeSql answering the
// translated text when the server offers it, as before when not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <strings.h>

#include "support/system_fixture.h"

namespace {

// The ODBC prototypes take a non-const SQLCHAR*, hence the cast. The result points into the string
// itself, so it lives no longer than the argument: a temporary made from a literal lasts until the
// end of the full call it stands in, which suffices for passing SQL to a function but not for
// keeping the pointer.
SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// Only the word "no", in upper or lower case, turns the extensions off; an unset variable or
// another value leaves them on.
bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcasecmp(e, "no") == 0;
}
// Presence alone decides, so a variable set to an empty value selects PostgreSQL as well.
bool OnPostgres() { return getenv("VORDO_TEST_POSTGRES") != nullptr; }

// Exact wants the same text, Number the same value within a tolerance, so that "65" and "65.0"
// both pass, and Prefix only the same beginning, for values whose tail may differ between engines.
enum class Compare { Exact, Number, Prefix };

struct Case {
    const char* sql;  // one row of one column
    const char* want;
    // Rows that leave this out are compared exactly.
    Compare compare = Compare::Exact;
};

// The words ODBC 3 applications see for 37000 and S1C00 through the manager.
bool Refused(const std::string& diagnostic, const char* odbc2, const char* odbc3) {
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test: a state quoted later in the message does not count.
    return diagnostic.rfind(odbc2, 0) == 0 || diagnostic.rfind(odbc3, 0) == 0;
}

// Value runs one statement and turns its outcome, a value or a failure, into a single string, so
// tests compare text and recognise failures by the prefix "error: ". The base class supplies the
// connection; this class adds three small tables and the statement handle that Value and Fetched
// share.
class EscapeClauses : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        // A fatal failure here skips the test body, but gtest still calls TearDown, which must
        // therefore cope with a statement that was never allocated.
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
        Exec("CREATE TABLE esc_people (id INTEGER, name VARCHAR(20), born DATE)");
        Exec("CREATE TABLE esc_pets (owner INTEGER, pet VARCHAR(20))");
        // The column is literally named {d}, so a query on it shows that braces inside a quoted
        // name are not taken for a clause.
        Exec("CREATE TABLE esc_odd (\"{d}\" INTEGER)");
        // The names a_b and axb both match LIKE 'a_%', but only a_b matches once the underscore is
        // escaped. The dates are written as clauses, so the set-up already needs the translation
        // to work.
        Exec("INSERT INTO esc_people VALUES (1, 'a_b', {d '1990-05-06'})");
        Exec("INSERT INTO esc_people VALUES (2, 'axb', {d '2001-12-31'})");
        // Person 2 gets no pet, so an outer join still returns two rows, and the one with a NULL
        // pet is axb.
        Exec("INSERT INTO esc_pets VALUES (1, 'cat')");
        Exec("INSERT INTO esc_odd VALUES (7)");
    }
    void TearDown() override {
        // The statement belongs to the connection, so it is freed before the base class does its
        // own teardown. It is still null when a test never allocated one.
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }

    // The one value of sql as text, or "error: " and the record.
    std::string Value(const std::string& sql, bool noscan = false) {
        // A new handle for each call drops the previous cursor and any option set on it, so a
        // SQL_NOSCAN from one call cannot reach the next; what remains is the connection's
        // default.
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
        if (noscan) {
            EXPECT_TRUE(SQL_SUCCEEDED(SQLSetStmtOption(stmt, SQL_NOSCAN, SQL_NOSCAN_ON)));
        }
        // A refusal when the statement runs ends here with the record, which begins with the
        // SQLSTATE right after the seven characters of "error: ".
        if (!SQL_SUCCEEDED(SQLExecDirect(stmt, Sql(sql), SQL_NTS)))
            return "error: " + vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
        return Fetched();
    }
    // Reads column 1 of the first row of whatever stmt has executed, which lets a test that
    // prepared and bound the statement itself use it too. An empty result is reported as an error
    // as well, because SQL_NO_DATA is not a success; further rows are not looked at.
    std::string Fetched() {
        if (!SQL_SUCCEEDED(SQLFetch(stmt)))
            return "error: " + vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
        // Room for 255 characters. A longer value would come back cut with SQL_SUCCESS_WITH_INFO,
        // which counts as success here, so expected values must stay shorter.
        char text[256] = {};
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &indicator)))
            return "error: " + vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
        // A database NULL becomes the word NULL, which cannot be told from a string with that
        // text.
        return indicator == SQL_NULL_DATA ? "NULL" : text;
    }

    // Owned by the fixture: Value replaces it and TearDown frees the last one. A test may allocate
    // straight into it only while it is still null, or the earlier handle is lost.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// Functions whose result changes from run to run, such as RAND, NOW or USERNAME, are wrapped in a
// CASE that answers 'ok' for a plausible value; the others are checked against fixed results.
TEST_F(EscapeClauses, EveryClauseAndAnnouncedFunctionGivesItsResult) {
    const Compare N = Compare::Number;
    // Several rows pin down a convention. Days of the week count from Sunday as 1, so Thursday
    // 2024-02-29 is 5, and 31 + 29 makes it day 60. 2023-01-01 must be week 1, where ISO numbering
    // would give 52. LENGTH ignores trailing blanks, and SPACE(3) is set between brackets so that
    // its blanks show in the result.
    const Case cases[] = {
        // dates, times, timestamps
        {"SELECT {d '2024-02-29'}", "2024-02-29"},
        {"SELECT {t '23:59:58'}", "23:59:58"},
        {"SELECT {ts '2024-02-29 12:34:56'}", "2024-02-29 12:34:56", Compare::Prefix},
        {"SELECT id FROM esc_people WHERE born = {d '2001-12-31'}", "2"},
        // string functions
        {"SELECT {fn ASCII('A')}", "65", N},
        {"SELECT {fn CHAR(66)}", "B"},
        {"SELECT {fn CONCAT('ab', 'cd')}", "abcd"},
        {"SELECT {fn INSERT('abcdef', 2, 3, 'XY')}", "aXYef"},
        {"SELECT {fn LCASE('AbC')}", "abc"},
        {"SELECT {fn LEFT('abcdef', 2)}", "ab"},
        {"SELECT {fn LENGTH('abc  ')}", "3", N},
        {"SELECT {fn LOCATE('c', 'abcabc')}", "3", N},
        {"SELECT {fn LOCATE('c', 'abcabc', 4)}", "6", N},
        {"SELECT {fn LOCATE('z', 'abc', 1)}", "0", N},
        {"SELECT {fn LTRIM('  ab ')}", "ab "},
        {"SELECT {fn REPEAT('ab', 3)}", "ababab"},
        {"SELECT {fn REPLACE('aXbX', 'X', 'yz')}", "ayzbyz"},
        {"SELECT {fn RIGHT('abcdef', 2)}", "ef"},
        {"SELECT {fn RTRIM(' ab  ')}", " ab"},
        {"SELECT {fn CONCAT('[', {fn CONCAT({fn SPACE(3)}, ']')})}", "[   ]"},
        {"SELECT {fn SUBSTRING('abcdef', 2, 3)}", "bcd"},
        {"SELECT {fn SUBSTRING('abcdef', 4)}", "def"},
        {"SELECT {fn UCASE('abc')}", "ABC"},
        // numeric functions
        {"SELECT {fn ABS(-2.5)}", "2.5", N},
        {"SELECT {fn ACOS(1)}", "0", N},
        {"SELECT {fn ASIN(0)}", "0", N},
        {"SELECT {fn ATAN(1)}", "0.785398163", N},
        {"SELECT {fn ATAN2(1, 1)}", "0.785398163", N},
        {"SELECT {fn CEILING(1.2)}", "2", N},
        {"SELECT {fn COS(0)}", "1", N},
        {"SELECT {fn COT(1)}", "0.642092616", N},
        {"SELECT {fn DEGREES({fn PI()})}", "180", N},
        {"SELECT {fn EXP(1)}", "2.718281828", N},
        {"SELECT {fn FLOOR(1.8)}", "1", N},
        {"SELECT {fn LOG(10)}", "2.302585093", N},
        {"SELECT {fn LOG10(1000)}", "3", N},
        {"SELECT {fn MOD(17, 5)}", "2", N},
        {"SELECT {fn PI()}", "3.141592654", N},
        {"SELECT {fn POWER(2, 10)}", "1024", N},
        {"SELECT {fn RADIANS(180)}", "3.141592654", N},
        {"SELECT CASE WHEN {fn RAND()} >= 0 AND {fn RAND()} < 1 THEN 'ok' ELSE 'no' END", "ok"},
        {"SELECT {fn ROUND(2.567, 2)}", "2.57", N},
        {"SELECT {fn SIGN(-7)}", "-1", N},
        {"SELECT {fn SIN(0)}", "0", N},
        {"SELECT {fn SQRT(16)}", "4", N},
        {"SELECT {fn TAN(0)}", "0", N},
        {"SELECT {fn TRUNCATE(2.567, 1)}", "2.5", N},
        // time and date functions
        {"SELECT CASE WHEN {fn YEAR({fn NOW()})} >= 2024 THEN 'ok' ELSE 'no' END", "ok"},
        {"SELECT CASE WHEN {fn DAYOFYEAR({fn CURDATE()})} BETWEEN 1 AND 366 THEN 'ok' ELSE 'no' END", "ok"},
        {"SELECT CASE WHEN {fn HOUR({fn CURTIME()})} BETWEEN 0 AND 23 THEN 'ok' ELSE 'no' END", "ok"},
        {"SELECT {fn DAYOFMONTH({d '2024-02-29'})}", "29", N},
        {"SELECT {fn DAYOFWEEK({d '2024-02-29'})}", "5", N},
        {"SELECT {fn DAYOFYEAR({d '2024-02-29'})}", "60", N},
        {"SELECT {fn MONTH({d '2024-02-29'})}", "2", N},
        {"SELECT {fn QUARTER({d '2024-08-01'})}", "3", N},
        {"SELECT {fn WEEK({d '2024-02-29'})}", "9", N},
        {"SELECT {fn WEEK({d '2023-01-01'})}", "1", N},
        {"SELECT {fn YEAR({d '2024-02-29'})}", "2024", N},
        {"SELECT {fn HOUR({t '13:45:50'})}", "13", N},
        {"SELECT {fn MINUTE({ts '2024-02-29 13:45:50'})}", "45", N},
        {"SELECT {fn SECOND({t '13:45:50'})}", "50", N},
        {"SELECT {fn DAYNAME({d '2024-02-29'})}", "Thursday"},
        {"SELECT {fn MONTHNAME(born)} FROM esc_people WHERE id = 1", "May"},
        // system functions
        {"SELECT CASE WHEN {fn LENGTH({fn USERNAME()})} > 0 THEN 'ok' ELSE 'no' END", "ok"},
        {"SELECT CASE WHEN {fn LENGTH({fn DBNAME()})} > 0 THEN 'ok' ELSE 'no' END", "ok"},
        {"SELECT {fn IFNULL(NULL, 'x')}", "x"},
        // conversions by ODBC's type names
        {"SELECT {fn CONVERT('42', SQL_INTEGER)} + 1", "43", N},
        {"SELECT {fn CONVERT(42, SQL_VARCHAR)}", "42"},
        {"SELECT {fn CONVERT('2.5', SQL_DOUBLE)}", "2.5", N},
        {"SELECT {fn CONVERT('2024-02-29', SQL_DATE)}", "2024-02-29"},
        // outer join, LIKE's escape, nesting
        {"SELECT COUNT(*) FROM {oj esc_people LEFT OUTER JOIN esc_pets ON esc_people.id = esc_pets.owner}", "2", N},
        {"SELECT p.name FROM {oj esc_people p LEFT OUTER JOIN esc_pets q ON p.id = q.owner} WHERE q.pet IS NULL",
         "axb"},
        {"SELECT COUNT(*) FROM esc_people WHERE name LIKE 'a!_%' {escape '!'}", "1", N},
        {"SELECT {fn UCASE({fn CONCAT({fn LEFT('hello', 2)}, {fn RIGHT('world', 2)})})}", "HELD"},
        // untouched: literals, quoted names, comments
        {"SELECT '{fn UCASE(x)}'", "{fn UCASE(x)}"},
        {"SELECT \"{d}\" FROM esc_odd /* {oj */", "7"},
    };
    // The checks do not stop the loop, so one run reports every function that fails, each with its
    // SQL.
    for (const Case& c : cases) {
        // A failed statement needs no branch of its own: its "error: " text does not match the
        // expected value, and the message then shows the record.
        std::string got = Value(c.sql);
        switch (c.compare) {
        case Compare::Exact: EXPECT_EQ(got, c.want) << c.sql; break;
        // The timestamp may carry fractional seconds after the expected text, as in "2024-02-29
        // 12:34:56.000".
        case Compare::Prefix: EXPECT_EQ(got.rfind(c.want, 0), 0u) << c.sql << ": " << got; break;
        case Compare::Number: {
            char* end = nullptr;
            double v = strtod(got.c_str(), &end);
            // The whole text must be a number. For "error: ..." strtod stops at the first letter,
            // so *end is not the terminator; for an empty text it is, which is why emptiness is
            // tested separately. The tolerance allows for expected values written with nine
            // decimals, such as 0.785398163.
            EXPECT_TRUE(end && *end == '\0' && !got.empty() && std::fabs(v - atof(c.want)) < 1e-6)
                << c.sql << ": " << got << ", not " << c.want;
            break;
        }
        }
    }
}

// The markers stand inside a clause, so the translation must keep each one tied to its own
// argument even if the engine's function takes them in another order. Swapped values would search
// for "abcabc" in "c" and give 0 instead of 3.
TEST_F(EscapeClauses, MarkersOfAPreparedStatementKeepTheirValues) {
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("SELECT {fn LOCATE(?, ?)}"), SQL_NTS)))
        << vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
    char needle[] = "c", hay[] = "abcabc";
    // Binding stores only the addresses of the buffers and of these lengths; they are read at
    // SQLExecute, so they must stay alive and unchanged until then.
    SQLLEN nts = SQL_NTS, nts2 = SQL_NTS;
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, needle, sizeof needle, &nts)));
    ASSERT_TRUE(SQL_SUCCEEDED(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, hay, sizeof hay, &nts2)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << vtest::Diagnostic(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(Fetched(), "3");
}

TEST_F(EscapeClauses, WithNoscanOnTheTextGoesToTheEngineAsItIs) {
    std::string got = Value("SELECT {fn UCASE('a')}", true);
    // An engine has no {fn ...} syntax of its own, so the untranslated text must fail there.
    EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
    EXPECT_EQ(got.find("escape clause"), std::string::npos) << "the engine's own error: " << got;
    // Without a clause in it the statement is valid either way, which shows that the option itself
    // does no harm.
    EXPECT_EQ(Value("SELECT '{fn UCASE(x)}'", true), "{fn UCASE(x)}");
    EXPECT_EQ(Value("SELECT {fn UCASE('a')}"), "A") << "the next statement scans again";

    // The connection's default holds for the statements allocated after it.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectOption(dbc, SQL_NOSCAN, SQL_NOSCAN_ON)));
    // Value sets no option in this call, so the failure can only come from the default that the
    // new statement took from the connection.
    got = Value("SELECT {fn UCASE('a')}");
    EXPECT_EQ(got.rfind("error: ", 0), 0u) << got;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectOption(dbc, SQL_NOSCAN, SQL_NOSCAN_OFF)));
    EXPECT_EQ(Value("SELECT {fn UCASE('a')}"), "A");
}

TEST_F(EscapeClauses, MalformedClausesFailWithARecordThatNamesThem) {
    // One row for each kind of mistake: a clause left open, an unknown function, an unknown clause
    // keyword and a date that cannot be read. The text is a fragment of the message that must name
    // the mistake.
    const struct {
        const char* sql;
        const char* odbc2;
        const char* odbc3;
        const char* text;
    } cases[] = {
        {"SELECT {fn UCASE('a')", "37000", "42000", "has no closing '}'"},
        {"SELECT {fn NOSUCH(1)}", "37000", "42000", "unknown scalar function NOSUCH"},
        {"SELECT {x 1}", "37000", "42000", "unknown escape clause {x ...}"},
        {"SELECT {d '2024-02-30x'}", "37000", "42000", "is not a valid date"},
    };
    for (const auto& c : cases) {
        std::string got = Value(c.sql);
        // Fatal, because the next check cuts off the seven characters of "error: ", and substr
        // throws on a shorter string.
        ASSERT_EQ(got.rfind("error: ", 0), 0u) << c.sql << ": " << got;
        EXPECT_TRUE(Refused(got.substr(7), c.odbc2, c.odbc3)) << c.sql << ": " << got;
        EXPECT_NE(got.find(c.text), std::string::npos) << c.sql << ": " << got;
    }
    // This clause is well formed, so the outcome depends on the engine: PostgreSQL is asked for a
    // function that the tests never create, while for SQLite the call is refused as a feature it
    // lacks.
    std::string call = Value("{call esc_nothing(1)}");
    if (OnPostgres()) {
        EXPECT_NE(call.find("esc_nothing"), std::string::npos) << "PostgreSQL looks the function up: " << call;
    } else {
        EXPECT_TRUE(Refused(call.substr(7), "S1C00", "HYC00")) << call;
        EXPECT_NE(call.find("SQLite has no stored procedures"), std::string::npos) << call;
    }
}

// Translates on the connection alone, with no statement handle. The two engines differ in the
// date: PostgreSQL gets a typed DATE literal, SQLite a plain string.
TEST_F(EscapeClauses, NativeSqlAnswersTheTranslatedTextWhenTheServerOffersIt) {
    const char* in = "SELECT {fn UCASE(name)} FROM esc_people WHERE born < {d '2000-01-01'}";
    std::string want = OnPostgres() ? "SELECT upper(name) FROM esc_people WHERE born < DATE '2000-01-01'"
                                    : "SELECT upper(name) FROM esc_people WHERE born < '2000-01-01'";
    char out[256] = {};
    // Starts at a value no real length can have, so a call that leaves it untouched fails the
    // comparison below.
    SQLINTEGER length = -1;
    SQLRETURN rc = SQLNativeSql(dbc, Sql(in), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length);
    if (ExtensionsOff()) {
        // As without the extension: SQLGetFunctions says the driver lacks
        // it, so the manager answers itself.
        EXPECT_EQ(rc, SQL_ERROR);
        std::string d = vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(d.substr(0, 5), "IM001") << d;
        return;
    }
    ASSERT_EQ(rc, SQL_SUCCESS) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_EQ(std::string(out), want);
    // The length counts the characters without the terminating zero.
    EXPECT_EQ(length, static_cast<SQLINTEGER>(want.size()));

    // Cut to the buffer, with the whole length and 01004.
    char small[11] = {};
    length = -1;
    // Eleven bytes hold ten characters and the terminator, so the text is cut to "SELECT upp". The
    // reported length is still that of the whole translation, which tells a caller how large a
    // buffer to bring.
    rc = SQLNativeSql(dbc, Sql(in), SQL_NTS, reinterpret_cast<SQLCHAR*>(small), sizeof small, &length);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(vtest::Diagnostic(SQL_HANDLE_DBC, dbc).substr(0, 5), "01004");
    EXPECT_EQ(std::string(small), want.substr(0, 10));
    EXPECT_EQ(length, static_cast<SQLINTEGER>(want.size()));

    // A malformed clause: the server's record.
    rc = SQLNativeSql(dbc, Sql("SELECT {fn NOSUCH()}"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out, &length);
    // Only the return code and the record count here; the output buffer still holds the earlier
    // translation and is not examined.
    EXPECT_EQ(rc, SQL_ERROR);
    std::string d = vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
    EXPECT_TRUE(Refused(d, "37000", "42000")) << d;
    EXPECT_NE(d.find("unknown scalar function NOSUCH"), std::string::npos) << d;
}

}  // namespace
