// ODBC escape clauses: the texts each engine is given for them, the
// clauses refused and why, and the masks announced from the function
// tables. Queries running them are in escape_queries_test.cpp and
// postgres/pg_escapes_test.cpp.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <algorithm>
#include <set>
#include <string>

#include "escapes/escape_clauses.h"
#include "escapes/escape_functions.h"
#include "support/files.h"

namespace {

using vordad::SqlDialect;

const SqlDialect kSqlite = SqlDialect::Sqlite;
const SqlDialect kPg = SqlDialect::Postgres;

// One row of the translation table. A refusal is told from a translation only by how out begins,
// so a new SQLSTATE among the rows also needs adding to the test in the loop that reads them.
struct Case {
    SqlDialect dialect;
    const char* in;
    const char* out;  // the translated text; for a refusal, the SQLSTATE then a part of the message
};

// Gives success and refusal back as one string, so that a table needs a single expected text: the
// translation, or the SQLSTATE, a space and the message. The user "ann" and database "Sample" are
// fixed here because SQLite's forms of USERNAME and DBNAME put them into the text as literals.
std::string Translate(SqlDialect dialect, const std::string& in) {
    vordad::EscapeContext context{dialect, "ann", "Sample"};
    std::string text = in;
    vordad::ServerError error;
    if (!vordad::TranslateEscapes(context, text, error)) {
        // Checked here so that every refusal that passes through this helper also proves that the
        // caller's text was not half rewritten.
        EXPECT_EQ(text, in) << "a refused text is left as it was";
        return error.sqlstate + " " + error.text;
    }
    return text;
}

TEST(EscapeClauses, TranslatedTexts) {
    // Markers are numbered by their place in the incoming text, not in the result. In "SELECT ?,
    // {fn LOCATE(?, ?)}, ?" the call holds markers 2 and 3; instr takes its arguments the other
    // way round, so SQLite gets "instr(?3,?2)" and the last marker stays ?4. Without the numbers
    // the bound values would change places. A text without a clause keeps its plain markers.
    const Case cases[] = {
        // literals of dates and times
        {kSqlite, "SELECT {d '2024-02-29'}", "SELECT '2024-02-29'"},
        {kPg, "SELECT {d '2024-02-29'}", "SELECT DATE '2024-02-29'"},
        {kSqlite, "SELECT {t '23:59:58'}", "SELECT '23:59:58'"},
        {kPg, "SELECT { t'23:59:58' }", "SELECT TIME '23:59:58'"},
        {kSqlite, "SELECT {ts '2024-02-29 12:34:56.123'}", "SELECT '2024-02-29 12:34:56.123'"},
        {kPg, "SELECT {TS '2024-02-29 12:34:56'}", "SELECT TIMESTAMP '2024-02-29 12:34:56'"},
        {kPg, "SELECT x FROM t WHERE d < {d '2024-01-01'}AND e = 1",
         "SELECT x FROM t WHERE d < DATE '2024-01-01'AND e = 1"},
        // scalar functions, in each engine's spelling
        {kSqlite, "SELECT {fn UCASE(name)} FROM t", "SELECT upper(name) FROM t"},
        {kPg, "SELECT {fn ucase(name)} FROM t", "SELECT upper(name) FROM t"},
        {kSqlite, "SELECT {fn LOCATE('b', 'abc')}", "SELECT instr('abc','b')"},
        {kPg, "SELECT {fn LOCATE('b', 'abc')}", "SELECT strpos('abc','b')"},
        {kSqlite, "SELECT {fn CONCAT(a || 'x', b)}", "SELECT ((a || 'x')||b)"},
        {kPg, "SELECT {fn LOG(2)}, {fn PI()}, {fn CURDATE()}", "SELECT ln(2), pi(), current_date"},
        {kSqlite, "SELECT {fn MONTH(d)} FROM t", "SELECT CAST(strftime('%m',d) AS INTEGER) FROM t"},
        {kPg, "SELECT {fn MONTH(t.d)} FROM t", "SELECT CAST(extract(month from CAST(t.d AS date)) AS integer) FROM t"},
        {kSqlite, "SELECT {fn USERNAME()}, {fn DBNAME()}", "SELECT 'ann', 'Sample'"},
        {kPg, "SELECT {fn USERNAME()}", "SELECT current_user"},
        {kSqlite, "SELECT {fn IFNULL(a, 0)}", "SELECT coalesce(a,0)"},
        {kSqlite, "SELECT {fn CONVERT(x, SQL_INTEGER)}", "SELECT CAST(x AS INTEGER)"},
        {kPg, "SELECT {fn CONVERT('12', sql_varchar)}", "SELECT CAST('12' AS varchar)"},
        {kPg, "SELECT {fn CONVERT(x, SQL_DOUBLE)}", "SELECT CAST(x AS double precision)"},
        {kSqlite, "SELECT{fn PI()}", "SELECT pi()"},
        {kSqlite, "SELECT 'a'{d '2024-01-01'}'b'", "SELECT 'a' '2024-01-01' 'b'"},
        // outer joins and LIKE's escape
        {kSqlite, "SELECT * FROM {oj a LEFT OUTER JOIN b ON a.k = b.k}WHERE 1",
         "SELECT * FROM a LEFT OUTER JOIN b ON a.k = b.k WHERE 1"},
        {kSqlite, "SELECT a FROM t WHERE a LIKE 'x\\_%' {escape '\\'}",
         "SELECT a FROM t WHERE a LIKE 'x\\_%' ESCAPE '\\'"},
        {kPg, "SELECT a FROM t WHERE a LIKE 'x!_%' {escape '!'}", "SELECT a FROM t WHERE a LIKE 'x!_%' ESCAPE '!'"},
        // procedures on PostgreSQL: its functions that return rows
        {kPg, "{call f(1, 'a')}", "SELECT * FROM f(1, 'a')"},
        {kPg, "{ CALL f }", "SELECT * FROM f()"},
        // nested clauses
        {kSqlite, "SELECT {fn UCASE({fn LEFT(name, 2)})} FROM t", "SELECT upper(substr(name,1,2)) FROM t"},
        {kPg, "SELECT {fn YEAR({d '2024-05-06'})}",
         "SELECT CAST(extract(year from CAST((DATE '2024-05-06') AS date)) AS integer)"},
        {kSqlite, "SELECT * FROM {oj a LEFT OUTER JOIN b ON {fn UCASE(a.k)} = b.k}",
         "SELECT * FROM a LEFT OUTER JOIN b ON upper(a.k) = b.k"},
        {kSqlite, "SELECT {fn CONCAT({fn CONCAT('a', 'b')}, 'c')}", "SELECT (('a'||'b')||'c')"},
        // markers keep their places when an engine form reorders or repeats arguments
        {kSqlite, "SELECT ?, {fn LOCATE(?, ?)}, ?", "SELECT ?1, instr(?3,?2), ?4"},
        {kPg, "SELECT ?, {fn LOCATE(?, ?)}, ?", "SELECT $1, strpos($3,$2), $4"},
        {kSqlite, "SELECT {fn RIGHT(?, 2)}", "SELECT (CASE WHEN (2)>0 THEN substr(?1,-(2)) ELSE '' END)"},
        // never inside literals, quoted names or comments
        {kSqlite, "SELECT '{fn UCASE(x)}', \"{d\", [{}], `{`", "SELECT '{fn UCASE(x)}', \"{d\", [{}], `{`"},
        {kSqlite, "SELECT 1 -- {fn x}\n, 2 /* } */", "SELECT 1 -- {fn x}\n, 2 /* } */"},
        {kPg, "SELECT '{1,2}'::int[], $$ {d $$, E'\\' {', /* /* } */ } */ 1",
         "SELECT '{1,2}'::int[], $$ {d $$, E'\\' {', /* /* } */ } */ 1"},
        {kPg, "SELECT {fn UCASE('a}b{c')}, ?", "SELECT upper('a}b{c'), $1"},
        {kSqlite, "SELECT {fn LENGTH('it''s')}", "SELECT length(rtrim('it''s',' '))"},
        // no clause: the text stays exactly as it came, markers and all
        {kSqlite, "SELECT ?, '{x}'", "SELECT ?, '{x}'"},
        {kPg, "SELECT ? FROM t", "SELECT ? FROM t"},
        // malformed clauses
        {kSqlite, "SELECT {fn UCASE(x)", "37000 the escape clause {fn UCASE ...} has no closing '}'"},
        {kSqlite, "SELECT {fn UCASE(x}", "37000 an escape clause has unbalanced parentheses"},
        {kSqlite, "SELECT {d '2024-01-01'", "37000 the escape clause {d ...} has no closing '}'"},
        {kSqlite, "SELECT 1 }", "37000 the '}' at offset 9 closes no escape clause"},
        {kSqlite, "SELECT {}", "37000 the '{' at offset 7 opens no escape clause"},
        {kSqlite, "SELECT {x 1}", "37000 unknown escape clause {x ...}"},
        {kSqlite, "SELECT {fnx(1)}", "37000 unknown escape clause {fnx ...}"},
        {kPg, "SELECT {fn NOSUCH(1)}", "37000 unknown scalar function NOSUCH in the escape clause {fn NOSUCH}"},
        {kSqlite, "SELECT {fn UCASE(a, b)}", "37000 {fn UCASE} does not take 2 arguments"},
        {kSqlite, "SELECT {fn UCASE}", "37000 {fn UCASE}: '(' must follow the function's name"},
        {kSqlite, "SELECT {fn CONCAT(a, )}", "37000 {fn CONCAT}: argument 2 is empty"},
        {kPg, "SELECT {fn CONVERT(x, SQL_NOTHING)}", "37000 {fn CONVERT}: SQL_NOTHING is not an ODBC type name"},
        {kSqlite, "SELECT {d '2024-13-01'}", "37000 {d '2024-13-01'} is not a valid date: the form is 'yyyy-mm-dd'"},
        {kPg, "SELECT {t '25:00:00'}", "37000 {t '25:00:00'} is not a valid time"},
        {kPg, "SELECT {ts '2024-01-01'}", "37000 {ts '2024-01-01'} is not a valid timestamp"},
        {kSqlite, "SELECT {d 20240101}", "37000 the escape clause {d ...} takes a literal 'yyyy-mm-dd'"},
        {kSqlite, "SELECT {d '2024-01-01' x}", "37000 unexpected text in the escape clause {d ...}: x}"},
        {kSqlite, "SELECT a LIKE 'x' {escape ''}", "37000 the escape clause {escape ...} takes the escape character"},
        {kSqlite, "SELECT * FROM {oj }", "37000 the escape clause {oj} is empty"},
        // what the engine lacks
        {kSqlite, "{call p(1)}", "S1C00 the escape clause {call ...}: SQLite has no stored procedures"},
        {kPg, "{? = call f(1)}", "S1C00 the escape clause {? = call ...}: a procedure's return value is not supported"},
    };
    for (const Case& c : cases) {
        std::string got = Translate(c.dialect, c.in);
        std::string want = c.out;
        // A refusal is compared as a prefix, so a row may stop before the message's end, as "37000
        // {t '25:00:00'} is not a valid time" does. Translations must match in full. The two
        // cannot be confused: a refusal has its space at index 5, after the five characters of the
        // SQLSTATE, and must begin with one of the two codes used in the table.
        if (want.size() > 6 && want[5] == ' ' && (want.rfind("37000", 0) == 0 || want.rfind("S1C00", 0) == 0))
            EXPECT_EQ(got.rfind(want, 0), 0u) << c.in << "\n got: " << got;
        else
            EXPECT_EQ(got, want) << c.in;
    }
}

TEST(EscapeClauses, DeepNestingIsRefusedNotFollowed) {
    std::string deep;
    // None of these clauses is closed, so the text is malformed as well as too deep. Getting the
    // nesting refusal instead of the one about a missing '}' shows that the depth is checked on
    // the way in, before the recursion could use up the stack.
    for (int i = 0; i < 100000; ++i)
        deep += "{fn UCASE(";
    EXPECT_EQ(Translate(kSqlite, "SELECT " + deep).rfind("37000 escape clauses are nested more than 64 deep", 0), 0u);
    std::string fine = "'a'", translated = "'a'";
    // Exactly 64 levels still translate, which fixes the limit from its other side.
    for (int i = 0; i < 64; ++i) {
        fine = "{fn UCASE(" + fine + ")}";
        translated = "upper(" + translated + ")";
    }
    EXPECT_EQ(Translate(kSqlite, "SELECT " + fine), "SELECT " + translated);
}

// A spelling that repeats its argument (WEEK uses it three times) cannot
// make a small text grow without bound by nesting.
TEST(EscapeClauses, RepeatedArgumentsCannotBlowTheTextUp) {
    // With three copies at each level, 40 levels would ask for 3^40, about 1.2e19, copies of the
    // innermost "d". The refusal therefore has to come before the text is built, or the test would
    // run out of memory instead of failing.
    std::string nested = "d";
    for (int i = 0; i < 40; ++i)
        nested = "{fn WEEK(" + nested + ")}";
    EXPECT_EQ(Translate(kSqlite, "SELECT " + nested).rfind("S1000 the escape clauses translate to more than", 0), 0u);
}

// The bound: twice the text and 64 KiB more, besides the engine's own
// words and the markers' numbers; the text's bytes count each time they
// are copied.
TEST(EscapeClauses, TranslationsAreBoundedByTheirText) {
    // Wraps inner in depth calls of the function. Each level of WEEK adds 11 bytes, 9 before the
    // argument and 2 after it, which gives the sizes named in the refusals below: 12 levels around
    // the 16-byte date clause make 7 + 12 * 11 + 16 = 155 bytes, and 40 levels make 463.
    auto nested = [](const char* function, int depth, const std::string& inner) {
        std::string t = inner;
        for (int i = 0; i < depth; ++i)
            t = std::string("{fn ") + function + "(" + t + ")}";
        return "select " + t;
    };
    // Puts the parts side by side instead of inside each other, so the translation grows in step
    // with the text and has to pass however many parts there are.
    auto repeated = [](const std::string& part, int times) {
        std::string t = "SELECT 1";
        for (int i = 0; i < times; ++i)
            t += ", " + part;
        return t;
    };
    const std::string date = "{d '2024-01-01'}";
    struct Bounded {
        SqlDialect dialect;
        std::string in;
        const char* refusal;  // null: translated
    };
    // For the nested WEEK around 20000 characters the text has 20042 bytes and the bound is 2 *
    // 20042 + 65536 = 105620, while 27 copies of the literal need over 540000. Four levels around
    // a date make only 81 copies of 12 bytes and pass. The 60000 markers come with a date clause
    // because a text without any clause is returned as it came; numbered, they reach about 469000
    // bytes against a plain bound of about 425600, so they pass only because their numbers are not
    // counted.
    const Bounded cases[] = {
        // an argument named three times, nested
        {kSqlite, nested("WEEK", 12, date),
         "S1000 the escape clauses translate to more than twice the text's 155 bytes and 64 KiB more"},
        {kPg, nested("WEEK", 40, date),
         "S1000 the escape clauses translate to more than twice the text's 463 bytes and 64 KiB more"},
        {kPg, "SELECT {fn LOCATE({fn LOCATE('a', 'b', {fn RIGHT(?, 1)})}, {fn UCASE(c)}, ?)}", nullptr},
        {kSqlite, nested("WEEK", 3, "'" + std::string(20000, 'x') + "'"),
         "S1000 the escape clauses translate to more than twice the text's 20042 bytes"},
        {kSqlite, nested("WEEK", 4, date), nullptr},
        {kSqlite, nested("MONTHNAME", 63, date), nullptr},
        // ordinary texts, however many clauses they hold
        {kSqlite, repeated("{fn MONTHNAME(d)}", 1000), nullptr},
        {kPg, repeated("{fn LOCATE(?, ?, ?)}", 1000), nullptr},
        {kSqlite, repeated("{fn RAND()}", 20000), nullptr},
        {kSqlite, repeated("{fn WEEK({fn CONVERT(?, SQL_DATE)})}", 2000), nullptr},
        {kPg, repeated("?", 60000) + ", " + date, nullptr},
    };
    for (const Bounded& c : cases) {
        std::string got = Translate(c.dialect, c.in);
        if (c.refusal)
            EXPECT_EQ(got.rfind(c.refusal, 0), 0u) << c.in.substr(0, 60) << "\n got: " << got.substr(0, 200);
        else
            EXPECT_EQ(got.find("escape clause"), std::string::npos) << c.in.substr(0, 60) << ": " << got.substr(0, 200);
    }
}

// Every function of each table, in ordinary use: a hundred calls side by
// side, and nested three deep in each of its arguments.
TEST(EscapeClauses, EveryFunctionStaysWithinTheBound) {
    for (SqlDialect d : {kSqlite, kPg}) {
        size_t count = 0;
        const vordad::EscapeFunction* table = vordad::EscapeFunctions(d, count);
        for (size_t i = 0; i < count; ++i) {
            const vordad::EscapeFunction& f = table[i];
            // Writes one call of f with the same text for each of its arguments; a function
            // without arguments gives an empty pair of parentheses.
            auto call = [&](const std::string& argument) {
                std::string c = std::string("{fn ") + f.name + "(";
                for (unsigned a = 0; a < f.arguments; ++a)
                    c += (a ? ", " : "") + argument;
                return c + ")}";
            };
            std::string side = "SELECT " + call("?");
            for (int n = 1; n < 100; ++n)
                side += ", " + call("?");
            std::string deep = "col";
            // Each round puts the previous text into every argument, so a function of two
            // arguments holds 2 * 2 * 2 = 8 copies of "col" after three rounds. The text itself
            // grows along with its translation, which is why ordinary nesting stays within a bound
            // measured by the text.
            for (int n = 0; n < 3; ++n)
                deep = call(deep);
            for (const std::string& in : {side, "SELECT " + deep}) {
                std::string got = Translate(d, in);
                // A refusal begins with its SQLSTATE, so finding "SELECT " at the start is enough
                // to tell that the text was translated.
                EXPECT_EQ(got.rfind("SELECT ", 0), 0u) << f.name << ": " << got.substr(0, 200);
            }
        }
    }
}

// The translation asks for its one buffer's room before it grows: a bomb
// never holds more than twice its bound, and a room refused refuses the
// translation with the room's record.
TEST(EscapeClauses, TheRoomIsAskedBeforeTheBufferGrows) {
    std::string bomb = "{d '2024-01-01'}";
    for (int i = 0; i < 40; ++i)
        bomb = "{fn WEEK(" + bomb + ")}";
    bomb = "SELECT " + bomb;
    vordad::EscapeContext context{kSqlite, "ann", "Sample"};
    size_t most = 0;
    // Grants every request and keeps the largest, so the refusal that follows can come only from
    // the bound and not from the room.
    vordad::EscapeRoom measure = [&](size_t bytes, vordad::ServerError&) {
        most = std::max(most, bytes);
        return true;
    };
    std::string text = bomb;
    vordad::ServerError error;
    EXPECT_FALSE(vordad::TranslateEscapes(context, text, error, measure));
    EXPECT_EQ(error.sqlstate, "S1000");
    EXPECT_GT(most, 0u);
    // The bound is twice the text plus the slack, and the buffer may ask for up to double that.
    // The bomb has 7 + 40 * 11 + 16 = 463 bytes, so the largest request may be 1852 bytes plus two
    // slacks.
    EXPECT_LE(most, 2 * (2 * bomb.size() + vordad::kEscapeSlack));

    size_t asked = 0;
    // Grants requests below 64 bytes and refuses the others. It fills in the record on every call,
    // granted or not, so error means something only when the translation returns false.
    vordad::EscapeRoom refuse = [&](size_t bytes, vordad::ServerError& refusal) {
        asked = bytes;
        refusal.sqlstate = "S1001";
        refusal.text = "no room";
        return bytes < 64;
    };
    // The literal of 100 characters brings this text to 134 bytes, so its translation cannot fit
    // into the room of less than 64 bytes that the callback grants.
    const std::string ordinary = "SELECT {fn UCASE(name)}, '" + std::string(100, 'x') + "' FROM t";
    text = ordinary;
    EXPECT_FALSE(vordad::TranslateEscapes(context, text, error, refuse));
    // The callback's own record has to arrive unchanged, not replaced by the translator's S1000
    // for its bound.
    EXPECT_EQ(error.sqlstate + " " + error.text, "S1001 no room");
    EXPECT_EQ(text, ordinary);
    EXPECT_GE(asked, ordinary.size());
    // At 23 bytes this text fits under the limit, so the same callback now lets the translation
    // through; the earlier refusal came from the size alone.
    text = "SELECT {fn UCASE(name)}";
    EXPECT_TRUE(vordad::TranslateEscapes(context, text, error, refuse));
    EXPECT_EQ(text, "SELECT upper(name)");
}

// Every function of each table, with the number of arguments it takes,
// becomes a text of the engine without a '$' left over.
TEST(EscapeClauses, EveryFunctionOfTheTablesExpands) {
    for (SqlDialect d : {kSqlite, kPg}) {
        size_t count = 0;
        const vordad::EscapeFunction* table = vordad::EscapeFunctions(d, count);
        // Guards the loop below, which would pass without checking anything if a table came back
        // empty.
        ASSERT_GT(count, 50u);
        for (size_t i = 0; i < count; ++i) {
            std::string call = std::string("{fn ") + table[i].name + "(";
            for (unsigned a = 0; a < table[i].arguments; ++a)
                call += a ? ", ?" : "?";
            // Markers serve as arguments because they are the one input that brings a '$' into a
            // PostgreSQL text of its own accord, so both meanings of the sign are put to the test.
            std::string got = Translate(d, "SELECT " + call + ")}");
            EXPECT_EQ(got.rfind("SELECT ", 0), 0u) << call << ": " << got;
            // SQLite's markers are written ?1, so any '$' there is an argument's place that was
            // not filled in. PostgreSQL's are written $1, so there a digit must follow. Should '$'
            // be the last character, got[p + 1] reads the string's terminating null, which is no
            // digit and fails the check.
            for (size_t p = got.find('$'); p != std::string::npos; p = got.find('$', p + 1))
                EXPECT_TRUE(d == kPg && isdigit(static_cast<unsigned char>(got[p + 1]))) << call << ": " << got;
        }
    }
}

TEST(EscapeClauses, MasksAreOdbcsBitsOfTheTranslatedFunctions) {
    for (SqlDialect d : {kSqlite, kPg}) {
        // The masks are compared for equality, so a bit too many fails just as a missing one does,
        // and a function added to the tables needs its bit added here. Both engines are held to
        // the same values, since they have to offer the same functions.
        vordad::EscapeMasks m = vordad::EscapeFunctionMasks(d);
        // LOCATE has two bits in ODBC: SQL_FN_STR_LOCATE for the form with a start position and
        // SQL_FN_STR_LOCATE_2 for the form with two arguments. Both are expected.
        const uint32_t string = SQL_FN_STR_ASCII | SQL_FN_STR_CHAR | SQL_FN_STR_CONCAT | SQL_FN_STR_INSERT |
                                SQL_FN_STR_LCASE | SQL_FN_STR_LEFT | SQL_FN_STR_LENGTH | SQL_FN_STR_LOCATE |
                                SQL_FN_STR_LOCATE_2 | SQL_FN_STR_LTRIM | SQL_FN_STR_REPEAT | SQL_FN_STR_REPLACE |
                                SQL_FN_STR_RIGHT | SQL_FN_STR_RTRIM | SQL_FN_STR_SPACE | SQL_FN_STR_SUBSTRING |
                                SQL_FN_STR_UCASE;
        const uint32_t numeric = SQL_FN_NUM_ABS | SQL_FN_NUM_ACOS | SQL_FN_NUM_ASIN | SQL_FN_NUM_ATAN |
                                 SQL_FN_NUM_ATAN2 | SQL_FN_NUM_CEILING | SQL_FN_NUM_COS | SQL_FN_NUM_COT |
                                 SQL_FN_NUM_DEGREES | SQL_FN_NUM_EXP | SQL_FN_NUM_FLOOR | SQL_FN_NUM_LOG |
                                 SQL_FN_NUM_LOG10 | SQL_FN_NUM_MOD | SQL_FN_NUM_PI | SQL_FN_NUM_POWER |
                                 SQL_FN_NUM_RADIANS | SQL_FN_NUM_RAND | SQL_FN_NUM_ROUND | SQL_FN_NUM_SIGN |
                                 SQL_FN_NUM_SIN | SQL_FN_NUM_SQRT | SQL_FN_NUM_TAN | SQL_FN_NUM_TRUNCATE;
        const uint32_t timeDate = SQL_FN_TD_NOW | SQL_FN_TD_CURDATE | SQL_FN_TD_CURTIME | SQL_FN_TD_DAYOFMONTH |
                                  SQL_FN_TD_DAYOFWEEK | SQL_FN_TD_DAYOFYEAR | SQL_FN_TD_MONTH | SQL_FN_TD_QUARTER |
                                  SQL_FN_TD_WEEK | SQL_FN_TD_YEAR | SQL_FN_TD_HOUR | SQL_FN_TD_MINUTE |
                                  SQL_FN_TD_SECOND | SQL_FN_TD_DAYNAME | SQL_FN_TD_MONTHNAME;
        EXPECT_EQ(m.string, string);
        EXPECT_EQ(m.numeric, numeric);
        EXPECT_EQ(m.timeDate, timeDate);
        EXPECT_EQ(m.system, static_cast<uint32_t>(SQL_FN_SYS_USERNAME | SQL_FN_SYS_DBNAME | SQL_FN_SYS_IFNULL));
        EXPECT_EQ(m.convert, static_cast<uint32_t>(SQL_FN_CVT_CONVERT));
    }
}

// docs/extensions.md lists every function with both engines' spellings.
TEST(EscapeClauses, TheDocumentListsEveryFunctionAsTranslated) {
    std::string document = vtest::ReadFile(VORDO_SOURCE_DIR "/docs/extensions.md");
    // Formats a text as a code cell of a Markdown table. A bar inside it would end the cell, so
    // the "||" of a concatenation is looked for as "\|\|".
    auto cell = [](const std::string& t) {
        std::string o;
        for (char c : t)
            o += c == '|' ? std::string("\\|") : std::string(1, c);
        return "`" + o + "`";
    };
    size_t ns = 0, np = 0;
    const vordad::EscapeFunction* sqlite = vordad::EscapeFunctions(kSqlite, ns);
    const vordad::EscapeFunction* pg = vordad::EscapeFunctions(kPg, np);
    // The loop pairs the two tables by index, so they must agree in length and also in order; the
    // assertions on name and argument count stop the test at the first pair that differs.
    ASSERT_EQ(ns, np) << "both engines translate the same functions";
    for (size_t i = 0; i < ns; ++i) {
        ASSERT_STREQ(sqlite[i].name, pg[i].name);
        ASSERT_EQ(sqlite[i].arguments, pg[i].arguments);
        std::string call = sqlite[i].name + std::string("(");
        // Arguments are shown as numbered places, so a function of two arguments is looked for as
        // "LOCATE($1, $2)".
        for (unsigned a = 1; a <= sqlite[i].arguments; ++a)
            call += (a > 1 ? ", $" : "$") + std::to_string(a);
        std::string row =
            "| " + cell(call + ")") + " | " + cell(sqlite[i].spelling) + " | " + cell(pg[i].spelling) + " |";
        // The newline ties the match to the end of the line, so a row with further cells after
        // these three does not count. Spacing matters too: a changed spelling, or a table
        // realigned with extra blanks, fails here until the document agrees again.
        EXPECT_NE(document.find(row + "\n"), std::string::npos) << row;
    }
}

}  // namespace
