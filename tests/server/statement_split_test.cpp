// A client's text split into its statements by each engine's reading: the
// ';' inside literals, names, comments, dollar quotes and bodies ends
// nothing, empty statements are none, and markers are found outside them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/statement_split.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;
using vordad::SqlDialect;

// One text and what splitting it must give. The statements are expected without their closing ';'
// and without blanks around them, but with the comments inside them kept.
struct Case {
    const char* text;
    Strings statements;
    // One flag for the whole text, not one for each statement: a single marker in the first of two
    // statements makes it true.
    bool markers;
};

// Compares with EXPECT, so one failing case does not hide those after it; the text is printed with
// each failure because the cases have no names.
void Check(SqlDialect dialect, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        vordad::SplitText split = vordad::SplitStatements(dialect, c.text);
        EXPECT_EQ(split.statements, c.statements) << c.text;
        EXPECT_EQ(split.markers, c.markers) << c.text;
    }
}

// These cases must hold for both dialects, so syntax that only one engine reads belongs in the
// tests below. In " ; ;; SELECT 1 ;\n ; " the pieces between the semicolons are blank except one,
// which leaves just "SELECT 1"; a text of comments alone leaves none. A doubled quote, as in
// 'it''s; here', does not close its literal.
TEST(StatementSplit, BothEngines) {
    const std::vector<Case> cases = {
        {"SELECT 1", {"SELECT 1"}, false},
        {"SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}, false},
        {" ; ;; SELECT 1 ;\n ; ", {"SELECT 1"}, false},
        {"", {}, false},
        {"-- nothing; at all\n/* ; */", {}, false},
        {"SELECT 'a;b', \"c;d\" FROM t; SELECT 'it''s; here'",
         {"SELECT 'a;b', \"c;d\" FROM t", "SELECT 'it''s; here'"},
         false},
        {"SELECT 1 -- x; y\n; SELECT /* ; */ 2", {"SELECT 1 -- x; y", "SELECT /* ; */ 2"}, false},
        {"INSERT INTO t VALUES (?); SELECT 1", {"INSERT INTO t VALUES (?)", "SELECT 1"}, true},
        {"SELECT '?' -- ?\n; SELECT \"?\"", {"SELECT '?' -- ?", "SELECT \"?\""}, false},
        // An unterminated literal runs to the end, as the engine reads it.
        {"SELECT 1; SELECT 'a;b", {"SELECT 1", "SELECT 'a;b"}, false},
    };
    Check(SqlDialect::Sqlite, cases);
    Check(SqlDialect::Postgres, cases);
}

TEST(StatementSplit, Sqlite) {
    // A trigger's body keeps its semicolons up to the END that closes it. In the first trigger the
    // END of the CASE must not be taken for that one: the text splits only after the second END,
    // before SELECT 1. Markers may be named or numbered here, but the '$' in a$b is part of the
    // name and marks nothing.
    Check(SqlDialect::Sqlite,
          {
              {"SELECT `a;b`, [c;d] FROM t; SELECT 2", {"SELECT `a;b`, [c;d] FROM t", "SELECT 2"}, false},
              {"CREATE TRIGGER tr AFTER INSERT ON u BEGIN INSERT INTO t VALUES (1); "
               "UPDATE t SET a = CASE WHEN a > 0 THEN a ELSE 0 END; END; SELECT 1",
               {"CREATE TRIGGER tr AFTER INSERT ON u BEGIN INSERT INTO t VALUES (1); "
                "UPDATE t SET a = CASE WHEN a > 0 THEN a ELSE 0 END; END",
                "SELECT 1"},
               false},
              {"create temp trigger tr after delete on u begin delete from t; end ; select 1",
               {"create temp trigger tr after delete on u begin delete from t; end", "select 1"},
               false},
              // Not a trigger: a table of that name, a column of that name.
              {"CREATE TABLE trigger_log (a); CREATE TABLE x (trigger INTEGER); SELECT 1",
               {"CREATE TABLE trigger_log (a)", "CREATE TABLE x (trigger INTEGER)", "SELECT 1"},
               false},
              {"SELECT :name; SELECT 1", {"SELECT :name", "SELECT 1"}, true},
              {"SELECT @a", {"SELECT @a"}, true},
              {"SELECT $a", {"SELECT $a"}, true},
              {"SELECT ?12", {"SELECT ?12"}, true},
              {"SELECT a$b FROM t", {"SELECT a$b FROM t"}, false},
          });
}

TEST(StatementSplit, Postgres) {
    // A dollar quote ends only at its own tag, and a block comment only when its nested ones are
    // closed too. BEGIN ATOMIC opens a body that runs to its matching END, past the END of a CASE,
    // while a plain BEGIN is a statement by itself, so the transaction splits into four. $1 is a
    // marker, but in x$1 it belongs to the name.
    Check(SqlDialect::Postgres,
          {
              {"DO $$BEGIN PERFORM 1; END$$; SELECT $tag$;$tag$",
               {"DO $$BEGIN PERFORM 1; END$$", "SELECT $tag$;$tag$"},
               false},
              {"SELECT E'a\\';b'; SELECT 2", {"SELECT E'a\\';b'", "SELECT 2"}, false},
              {"SELECT /* nested /* ; */ still; */ 1; SELECT 2",
               {"SELECT /* nested /* ; */ still; */ 1", "SELECT 2"},
               false},
              {"CREATE OR REPLACE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 "
               "END; SELECT 2; END; SELECT f()",
               {"CREATE OR REPLACE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 "
                "END; SELECT 2; END",
                "SELECT f()"},
               false},
              {"CREATE PROCEDURE p() LANGUAGE sql BEGIN ATOMIC INSERT INTO t VALUES (1); END; CALL p()",
               {"CREATE PROCEDURE p() LANGUAGE sql BEGIN ATOMIC INSERT INTO t VALUES (1); END", "CALL p()"},
               false},
              // A transaction's BEGIN opens no body.
              {"BEGIN; INSERT INTO t VALUES (1); END; COMMIT",
               {"BEGIN", "INSERT INTO t VALUES (1)", "END", "COMMIT"},
               false},
              {"SELECT $1; SELECT 2", {"SELECT $1", "SELECT 2"}, true},
              {"SELECT x$1 FROM t", {"SELECT x$1 FROM t"}, false},
          });
    // With standard_conforming_strings off a backslash escapes.
    vordad::SplitText off =
        vordad::SplitStatements(SqlDialect::Postgres, "SELECT 'a\\';b'; SELECT 2", vordad::PlainStrings::Backslash);
    // Here \' stays inside the literal, which runs on to the quote after b. With plain strings the
    // literal would close right after the backslash, and the text would split at the first ';'
    // into "SELECT 'a\'" and "b'; SELECT 2".
    EXPECT_EQ(off.statements, (Strings{"SELECT 'a\\';b'", "SELECT 2"}));
}

}  // namespace
}  // namespace vtest
