// Names quoted with bars (the driver's announced identifier quote): the
// texts SQLite's scanner makes of them, and queries using them on a real
// vordad. PostgreSQL's scanner has the same table in postgres/pg_text_test.
#include <gtest/gtest.h>

#include <string>

#include "backends/sqlite/sqlite_compile.h"
#include "client/fixture.h"
#include "client/result_rows.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;

// Checks the translation as plain text, with no server; the query test further down then runs such
// names through the engine. In these cases a bar after a value is an operator, while one where a
// value is due opens a name if a closing bar follows.
TEST(BarNames, SqliteTexts) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Inside a name a doubled bar stands for one bar, so |||x| reads as opening bar, "|", "x",
    // closing bar. A double quote in a name comes out doubled, because the result is itself quoted
    // with double quotes.
    const Case cases[] = {
        {"SELECT |my col| FROM t", "SELECT \"my col\" FROM t"},
        {"SELECT |a||b| FROM t", "SELECT \"a|b\" FROM t"},
        {"SELECT |a\"b| FROM t", "SELECT \"a\"\"b\" FROM t"},
        {"SELECT |||x| FROM t", "SELECT \"|x\" FROM t"},
        {"SELECT |t|.|c|, |d| FROM |t| WHERE |c| = ? AND |d| IN (1, |c|)",
         "SELECT \"t\".\"c\", \"d\" FROM \"t\" WHERE \"c\" = ? AND \"d\" IN (1, \"c\")"},
        {"INSERT INTO |t| (|a|, |b|) VALUES (?, ?)", "INSERT INTO \"t\" (\"a\", \"b\") VALUES (?, ?)"},
        {"UPDATE |t| SET |a| = |a| || 'x'", "UPDATE \"t\" SET \"a\" = \"a\" || 'x'"},
        {"SELECT |a| AS |b c| ORDER BY |b c|", "SELECT \"a\" AS \"b c\" ORDER BY \"b c\""},
        {"SELECT 'x' || |c| FROM t", "SELECT 'x' || \"c\" FROM t"},
        {"SELECT (|c|)||(|d|)", "SELECT (\"c\")||(\"d\")"},
        {"select |c| from t", "select \"c\" from t"},
        // left alone: literals, quoted names, comments, operators
        {"SELECT 'a||b', '|c|'", "SELECT 'a||b', '|c|'"},
        {"SELECT 'it''s |c|'", "SELECT 'it''s |c|'"},
        {"SELECT \"x|y\", `|c|`, [|c|] FROM t", "SELECT \"x|y\", `|c|`, [|c|] FROM t"},
        {"SELECT 1 -- |c|\n, 2", "SELECT 1 -- |c|\n, 2"},
        {"SELECT /* |c| */ 1", "SELECT /* |c| */ 1"},
        {"SELECT a || b FROM t", "SELECT a || b FROM t"},
        {"SELECT a||b||c FROM t", "SELECT a||b||c FROM t"},
        {"SELECT a | b | c FROM t", "SELECT a | b | c FROM t"},
        {"SELECT ? || ?, 1 | 2, NULL || 'x'", "SELECT ? || ?, 1 | 2, NULL || 'x'"},
        {"SELECT a /* x */ || b", "SELECT a /* x */ || b"},
        {"SELECT |open", "SELECT |open"},
        {"SELECT || 'x'", "SELECT || 'x'"},
        {"SELECT 'open |c|", "SELECT 'open |c|"},
        {"SELECT /* open |c|", "SELECT /* open |c|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordad::TranslateBarNames(c.in), c.out) << c.in;
}

class BarNamesQueries : public ServerFixture {};

TEST_F(BarNamesQueries, NamesWithBarsAndConcatenationOnSqlite) {
    // The second column's real name is a|b. The query spells it "a|b" in one place and |a||b| in
    // another, and both must reach the same column.
    Exec("CREATE TABLE |odd table| (|my col| TEXT, |a||b| INTEGER, plain TEXT)");
    Exec("INSERT INTO |odd table| (|my col|, |a||b|, plain) VALUES ('x', 1, 'p')");
    uint32_t id = client_.AllocStatement();
    // Mixes the bar's uses in one text: name quote, concatenation, bitwise or, literal and
    // comment. The parentheses matter, as || binds tighter than | in SQLite: 1 | 2 is 3, which ''
    // || turns into the text "3".
    ASSERT_EQ(client_.ExecDirect(id,
                                 "SELECT |my col| || '|' || plain AS |joined|, '' || (\"a|b\" | 2), '|my col|' "
                                 "FROM \"odd table\" -- |not a name|\n"
                                 "WHERE |a||b| = 1"),
              0)
        << client_.Error(id).text;
    std::vector<std::vector<std::string>> rows = FetchRows(client_, id, {12, -1, 12});
    EXPECT_EQ(rows, (std::vector<Strings>{{"x|p", "3", "|my col|"}}));
}

}  // namespace
}  // namespace vtest
