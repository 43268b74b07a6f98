// The texts a client with a role of its own may not send on PostgreSQL:
// each way of spelling a change of role, and what only looks like one,
// read as PostgreSQL reads them.
#include <gtest/gtest.h>

#include "backends/postgres/pg_role.h"
#include "backends/postgres/pg_role_guard.h"

namespace vtest {
namespace {

using vordad::PlainStrings;

TEST(PgRoleGuard, RefusesEveryChangeOfRoleAndNothingElse) {
    struct Case {
        const char* sql;
        bool refused;
    } cases[] = {
        {"RESET ROLE", true},
        {"reset role;", true},
        {"SET ROLE other", true},
        {"set role to 'other'", true},
        {"SET LOCAL ROLE other", true},
        {"SET SESSION ROLE other", true},
        {"SET ROLE NONE", true},
        {"SET \"role\" TO other", true},
        {"SET \"ROLE\" = other", true},
        {"SET U&\"\\0072ole\" TO other", true},
        {"/* first */ SET -- a comment\n role other", true},
        {"SET SESSION AUTHORIZATION DEFAULT", true},
        {"RESET SESSION AUTHORIZATION", true},
        {"SET session_authorization TO other", true},
        {"DISCARD ALL", true},
        {"SELECT set_config('role', 'other', false)", true},
        {"SELECT pg_catalog.SET_CONFIG('role', 'other', false)", true},
        {"SELECT \"set_config\"('role', 'other', false)", true},
        {"SELECT * FROM t WHERE x = (SELECT set_config('role', 'other', true))", true},
        // SQL in a string, run by the server where the text cannot show it.
        {"SELECT query_to_xml('SELECT set_config(''role'',''other'',false)', false, false, '')", true},
        {"SELECT * FROM ts_stat('SELECT 1')", true},
        // In any statement of the text, not only the first.
        {"SELECT 1; RESET ROLE", true},
        {"SELECT 'a;b' ; /* ; */ SET ROLE other", true},
        // Not a change of role.
        {"SELECT 'RESET ROLE'", false},
        {"SELECT 1 -- set_config('role', 'x', false)", false},
        {"SELECT $$SET ROLE other$$", false},
        {"SELECT current_setting('role')", false},
        {"SET search_path TO role", false},
        {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", false},
        {"SET session_replication_role TO replica", false},
        {"DISCARD PLANS", false},
        {"SELECT role FROM grants", false},
        {"CREATE ROLE x", false},
        {"SELECT 1; SELECT 'SET ROLE x'", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordad::ChangesRole(c.sql), c.refused) << c.sql;
}

// Where PostgreSQL's reading of names, literals and comments differs from
// a simpler one, each attack that hid set_config from the guard, and what
// is close to it but harmless.
TEST(PgRoleGuard, ReadsNamesLiteralsAndCommentsAsPostgresDoes) {
    struct Case {
        const char* sql;
        bool refused;
    } cases[] = {
        // U& names, decoded: \XXXX, \+XXXXXX, \\, UESCAPE, surrogate pairs.
        {"SELECT U&\"\\0073et_config\"('role','r_bob',false)", true},
        {"SELECT U&\"\\+000073et_config\"('role','r_bob',false)", true},
        {"SELECT u&\"SET\\005F\\0043ONFIG\"('role','r_bob',false)", true},
        {"SELECT U&\"!0073et_config\" UESCAPE '!' ('role','r_bob',false)", true},
        {"SELECT U&\"!0073et_config\" /* c */ uescape\n'!'('role','r_bob',false)", true},
        {"SET U&\"r\\006Fl\\0065\" TO r_bob", true},
        {"SET U&\"\\0073tandard_conforming_strings\" TO off", true},
        {"SELECT U&\"d\\0061t\\+000061\", U&\"\\D83D\\DE00\" FROM t", false},
        {"SELECT U&\"a\\\\b\", U&\"a!0062\" UESCAPE '!' FROM t", false},
        {"SELECT U&'\\0073et_config'", false},
        {"SELECT xu&\"\\0073et_config\"", false},  // the name xu, & and "\0073et_config": no escapes
        // A U& name that cannot be decoded exactly is never let through.
        {"SELECT U&\"\\007\" FROM t", true},
        {"SELECT U&\"\\D83D\" FROM t", true},
        {"SELECT U&\"\\DE00\" FROM t", true},
        {"SELECT U&\"\\0000\" FROM t", true},
        {"SELECT U&\"\\+110000\" FROM t", true},
        {"SELECT U&\"x\" UESCAPE E'!' FROM t", true},
        {"SELECT U&\"x\" UESCAPE 'ab' FROM t", true},
        {"SELECT U&\"x\" UESCAPE 'a' FROM t", true},
        {"SELECT U&\"x\" UESCAPE '+' FROM t", true},
        // '$' continues a name; a dollar quote's tag holds none.
        {"SELECT 1 AS x$$$, set_config('role','r_bob',false) AS y --$$", true},
        {"SELECT 1 AS x$, set_config('role','r_bob',false) AS y --$$", true},
        {"SELECT 1 AS a$b$, set_config('role','r_bob',false) AS y --$b$", true},
        {"SELECT $a$b$a$, set_config('role','r_bob',false)", true},
        {"SELECT \"x$y\"", false},
        {"SELECT $1, $2::text, $10", false},
        {"SELECT $fn$ SET ROLE x; set_config $fn$", false},
        {"SELECT $a$ $b$ set_config $b$ $a$", false},
        {"SELECT 1 AS a$b, 2 AS c -- set_config", false},
        {"SELECT a$$ FROM t WHERE b = $$set_config$$", false},
        // A string continued after a newline keeps its kind: here E'',
        // where \' is a quote.
        {"SELECT E'a'\n'\\'' , set_config('role','r_bob',false) --'", true},
        {"SELECT E'a' -- c\n\r '\\'' , set_config('role','r_bob',false) --'", true},
        {"SELECT E'a' '\\'' , set_config('role','r_bob',false) --'", false},  // no newline: two strings
        {"SELECT B'0'\n'1', 'set_config'", false},
        {"SELECT E'it\\'s set_config', 'set_config'", false},
        {"SELECT xe'\\', 'set_config'", false},  // the name xe, then a plain string
        {"SELECT e'\\', 'set_config'", true},
        // A -- comment ends at a carriage return too.
        {"SELECT 1 --x\r, set_config('role','r_bob',false)", true},
        {"SELECT 1 --x\r\n", false},
        // What decides how the next texts are read may not change.
        {"SET standard_conforming_strings = off", true},
        {"SET LOCAL \"Standard_Conforming_Strings\" TO on", true},
        {"RESET standard_conforming_strings", true},
        {"SELECT 1; set session standard_conforming_strings to off", true},
        {"SET client_encoding TO 'SJIS'", true},
        {"SET NAMES 'SJIS'", true},
        {"RESET client_encoding", true},
        {"RESET ALL", true},
        {"UPDATE pg_catalog.pg_settings SET setting = 'off' WHERE name = 'standard_conforming_strings'", true},
        {"SHOW standard_conforming_strings", false},
        {"SELECT current_setting('client_encoding'), name FROM pg_settings", false},
        {"SET application_name = 'client_encoding'", false},
        {"UPDATE t SET pg_settings = 1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordad::ChangesRole(c.sql), c.refused) << c.sql;
}

// With standard_conforming_strings off a backslash escapes in every '...':
// the same text hides set_config from one reading and not from the other.
TEST(PgRoleGuard, ReadsPlainStringsByTheSessionsSetting) {
    struct Case {
        const char* sql;
        bool standard, backslash;  // refused when on, when off
    } cases[] = {
        {"SELECT 'x\\'' , set_config('role','r_bob',false) , ''''", false, true},
        {"SELECT 'set_config\\', ''", false, false},
        {"SELECT 'a\\\\', set_config('role','r_bob',false) --'", true, true},
        {"SELECT E'x\\'' , 'set_config'", false, false},
        {"SELECT 'x\\'' , 'set_config'", true, false},
        {"SELECT N'x\\'' , set_config('role','r_bob',false) --'", false, true},
        // No backslash escapes in B'' and X'' or U&'' whatever the setting.
        {"SELECT X'0\\', 'set_config'", false, false},
        {"SELECT U&'0\\', 'set_config'", false, false},
        // UESCAPE's literal is read by the setting too: off, '\' is unterminated.
        {"SELECT U&\"!0073et_config\" UESCAPE '\\' ('role','r_bob',false)", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vordad::ChangesRole(c.sql, PlainStrings::Standard), c.standard) << c.sql;
        EXPECT_EQ(vordad::ChangesRole(c.sql, PlainStrings::Backslash), c.backslash) << c.sql;
    }
}

// The guard reads the text that reaches PostgreSQL, after vordad's own
// changes, and refuses every text when it cannot read as PostgreSQL does.
TEST(PgRoleGuard, TheSessionsRoleGuard) {
    vordad::PgRole none, role;
    role.Taken("r_anna");
    vordad::PgReading utf8, backslash, sjis;
    backslash.plain = PlainStrings::Backslash;
    sjis.unreadable = "the session's client_encoding is SJIS rather than UTF8";
    vordad::ServerError error;

    EXPECT_TRUE(none.Guard("RESET ROLE", utf8, error));
    EXPECT_TRUE(none.Guard("SELECT 1", sjis, error));
    EXPECT_TRUE(role.Guard("SELECT ?, 'a\\'", utf8, error));
    EXPECT_TRUE(error.Empty());

    // The marker becomes $1, which runs into the name before it: a$1$$ is
    // one name to PostgreSQL, and the dollar quote is gone.
    const char* marker = "SELECT $1::text, 1 AS a?$$, set_config('role','r_bob',false) --$$";
    EXPECT_FALSE(vordad::ChangesRole(marker));
    EXPECT_FALSE(role.Guard(marker, utf8, error));
    EXPECT_EQ(error.sqlstate, "37000");
    EXPECT_NE(error.text.find("cannot be changed"), std::string::npos) << error.text;

    error = vordad::ServerError();
    EXPECT_TRUE(role.Guard("SELECT 'x\\'' , set_config('role','r_bob',false) , ''''", utf8, error));
    EXPECT_FALSE(role.Guard("SELECT 'x\\'' , set_config('role','r_bob',false) , ''''", backslash, error));
    EXPECT_EQ(error.sqlstate, "37000");

    error = vordad::ServerError();
    EXPECT_FALSE(role.Guard("SELECT 1", sjis, error));
    EXPECT_EQ(error.sqlstate, "37000");
    EXPECT_NE(error.text.find("client_encoding is SJIS"), std::string::npos) << error.text;
}

}  // namespace
}  // namespace vtest
