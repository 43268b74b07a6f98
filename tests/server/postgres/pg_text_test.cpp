// The texts the PostgreSQL backend rewrites or masks: '?' markers into $n,
// and passwords out of connection strings, in process and in vordad's log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/postgres/pg_conninfo.h"
#include "backends/postgres/pg_placeholders.h"
#include "support/vordad_process.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

TEST(PgPlaceholders, MarkersOutsideLiteralsIdentifiersAndComments) {
    struct Case {
        const char* in;
        const char* out;
        unsigned markers;
    };
    const Case cases[] = {
        {"SELECT ?", "SELECT $1", 1},
        {"INSERT INTO t VALUES (?,?, ?)", "INSERT INTO t VALUES ($1,$2, $3)", 3},
        {"SELECT '?', 'it''s ?', ?", "SELECT '?', 'it''s ?', $1", 1},
        {"SELECT E'\\' ?', ?", "SELECT E'\\' ?', $1", 1},
        {"SELECT '\\' , ?", "SELECT '\\' , $1", 1},  // no escapes outside E'...'
        {"SELECT \"a?\"\"b\" FROM t WHERE x = ?", "SELECT \"a?\"\"b\" FROM t WHERE x = $1", 1},
        {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
        {"SELECT /* ? /* nested ? */ still ? */ ?", "SELECT /* ? /* nested ? */ still ? */ $1", 1},
        {"SELECT $$ ? $$, $tag$ ?$$ ? $tag$, ?", "SELECT $$ ? $$, $tag$ ?$$ ? $tag$, $1", 1},
        {"SELECT $1, ?", "SELECT $1, $1", 1},
        // $ continues a name: x$$$ opens no dollar quote.
        {"SELECT 1 AS x$$$, ? AS y --$$", "SELECT 1 AS x$$$, $1 AS y --$$", 1},
        {"SELECT ? -- a comment to a carriage return\r, ?", "SELECT $1 -- a comment to a carriage return\r, $2", 2},
        {"SELECT E'a'\n'\\' ?', ?", "SELECT E'a'\n'\\' ?', $1", 1},  // the string goes on, still E''
        {"SELECT 'open ?", "SELECT 'open ?", 0},
    };
    for (const Case& c : cases) {
        vordad::PlaceholderText t = vordad::TranslatePlaceholders(c.in);
        EXPECT_EQ(t.sql, c.out) << c.in;
        EXPECT_EQ(t.markers, c.markers) << c.in;
        EXPECT_TRUE(t.hasStatement) << c.in;
    }
    for (const char* empty : {"", "  ;\n", "-- only a comment", "/* only */ ; ;"})
        EXPECT_FALSE(vordad::TranslatePlaceholders(empty).hasStatement) << empty;
}

// The names a text may read result columns from, as PostgreSQL folds them:
// the look-up of their origins rides with the first run.
TEST(PgPlaceholders, NamesTheTextReadsFrom) {
    struct Case {
        const char* in;
        std::vector<std::string> names;
        bool readsTables;
    };
    const Case cases[] = {
        {"SELECT k FROM t", {"k", "t"}, true},
        {"SELECT 1", {}, false},
        {"select \"Mixed Case\".X from \"Mixed Case\" -- FROM u", {"Mixed Case", "x"}, true},
        {"SELECT \"a\"\"b\" FROM t", {"a\"b", "t"}, true},
        {"SELECT 'FROM t2', Q FROM |bar name| /* t3 */", {"q", "bar name"}, true},
        {"INSERT INTO T VALUES (?)", {"insert", "t", "values"}, false},
        {"TABLE Foo", {"foo"}, true},
        {"UPDATE t SET v = 1 RETURNING v, $$FROM$$", {"update", "t", "set", "v"}, true},
    };
    for (const Case& c : cases) {
        vordad::PlaceholderText t = vordad::TranslatePlaceholders(c.in);
        EXPECT_EQ(t.names, c.names) << c.in;
        EXPECT_EQ(t.readsTables, c.readsTables) << c.in;
    }
    std::string many = "SELECT * FROM ";
    for (int i = 0; i < 200; ++i)
        many += (i ? ", t" : "t") + std::to_string(i);
    EXPECT_LE(vordad::TranslatePlaceholders(many).names.size(), 64u) << "a bounded look-up";
}

// Bar-quoted names become PostgreSQL's "names" where an operand may start;
// literals, quoted names, comments and the || and | operators stay.
TEST(PgPlaceholders, BarQuotedNames) {
    struct Case {
        const char* in;
        const char* out;
    };
    // What precedes a bar decides its meaning. After SELECT, a comma or an operator a name may
    // start, and inside it a doubled bar stands for one, so |a||b| becomes "a|b". After an operand
    // or a closing parenthesis, || is concatenation. A double quote inside a name is doubled, and
    // a name left open stays as written.
    const Case cases[] = {
        {"SELECT |my col| FROM t", "SELECT \"my col\" FROM t"},
        {"SELECT |a||b| FROM t", "SELECT \"a|b\" FROM t"},
        {"SELECT |a\"b| FROM |t| WHERE |c| = ?", "SELECT \"a\"\"b\" FROM \"t\" WHERE \"c\" = $1"},
        {"SELECT 'x' || |c|, |c| || |d|, (|c|)||(|d|)", "SELECT 'x' || \"c\", \"c\" || \"d\", (\"c\")||(\"d\")"},
        {"SELECT 'a||b', E'\\' |c|', $$ |c| $$", "SELECT 'a||b', E'\\' |c|', $$ |c| $$"},
        {"SELECT \"x|y\" FROM t", "SELECT \"x|y\" FROM t"},
        {"SELECT 1 -- |c|\n", "SELECT 1 -- |c|\n"},
        {"SELECT /* |c| /* |d| */ */ 1", "SELECT /* |c| /* |d| */ */ 1"},
        {"SELECT a || b, a | b, ? || ?", "SELECT a || b, a | b, $1 || $2"},
        {"SELECT x::text || |c|", "SELECT x::text || \"c\""},
        {"SELECT |open", "SELECT |open"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordad::TranslatePlaceholders(c.in).sql, c.out) << c.in;
}

class PgBarNames : public PgBackendTest {};

TEST_F(PgBarNames, NamesWithBarsAndConcatenation) {
    Exec("CREATE TABLE |odd table| (|my col| text, |a||b| integer, plain text)");
    Exec("INSERT INTO |odd table| (|my col|, |a||b|, plain) VALUES ('x', 1, 'p')");
    // Mixes names, concatenation, bitwise or, a literal and a comment. The newline after the
    // comment is needed, or WHERE would become part of it.
    auto s = Prepare(
        "SELECT |my col| || '|' || plain AS |joined|, \"a|b\" | 2, '|my col|' "
        "FROM \"odd table\" -- |not a name|\n"
        "WHERE |a||b| = ?");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Describe()[0].name, "joined");
    ASSERT_EQ(Run(*s, {vordad::BoundValue{1, vordad::Value::Int(1)}}), "");
    vordad::ServerError error;
    ASSERT_EQ(s->Next(error), vordad::BackendStatement::Step::Row);
    EXPECT_EQ(s->ColumnValue(0).bytes, "x|p");
    // The stored 1 combined bitwise with 2 gives 3.
    EXPECT_EQ(s->ColumnValue(1).integer, 3);
    EXPECT_EQ(s->ColumnValue(2).bytes, "|my col|");
}

TEST(PgConninfo, PasswordsAreMasked) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"host=db password=s3cret user=u", "host=db password=***** user=u"},
        {"password = 's3 cr\\'et' dbname=x", "password = ***** dbname=x"},
        {"PASSWORD=s3cret", "PASSWORD=*****"},
        {"host=db passfile=/p", "host=db passfile=/p"},
        {"postgresql://u:s3cret@db:5432/x", "postgresql://u:*****@db:5432/x"},
        {"postgres://db/x?user=u&password=s3cret&sslmode=off", "postgres://db/x?user=u&password=*****&sslmode=off"},
        {"postgresql://u@db/x", "postgresql://u@db/x"},
        // Several hosts, for libpq to find the primary among.
        {"postgresql://u:s3cret@db1:5432,db2:5433/x?target_session_attrs=read-write",
         "postgresql://u:*****@db1:5432,db2:5433/x?target_session_attrs=read-write"},
        {"host=db1,db2 port=5432,5433 password=s3cret target_session_attrs=read-write",
         "host=db1,db2 port=5432,5433 password=***** target_session_attrs=read-write"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vordad::MaskConninfo(c.in), c.out) << c.in;
}

TEST(PgConninfo, VordadLogsTheConnectionStringWithoutItsPassword) {
    ASSERT_FALSE(ClusterConninfo().empty()) << "run through tests/pg/with_cluster.sh";
    // The cluster trusts loopback, so the password is given and unused.
    VordadProcess server({"--postgres", ClusterConninfo() + " password=s3cretword"});
    ASSERT_TRUE(server.Started()) << server.LogText();
    std::string log = server.LogText();
    // Proves that the string was logged at all; without this, the next check would pass on an
    // empty log.
    EXPECT_NE(log.find("password=*****"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cretword"), std::string::npos) << log;
    EXPECT_NE(log.find("database PostgreSQL host="), std::string::npos) << log;
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace vtest
