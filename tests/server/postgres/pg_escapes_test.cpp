// Escape clauses translated for PostgreSQL and run by its backend: the
// spellings PostgreSQL needs (typed literals, casts for extract, functions
// behind {call}), with PostgreSQL's own literals around them untouched.
// Every announced function also runs in the system tier on PostgreSQL.
#include <gtest/gtest.h>

#include <string>

#include "escapes/escape_clauses.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

class PgEscapes : public PgBackendTest {
protected:
    // The first value of sql after translation, as text, or the error.
    std::string One(const std::string& sql, const std::vector<vordad::BoundValue>& parameters = {}) {
        std::string text = sql;
        vordad::ServerError error;
        if (!vordad::TranslateEscapes({vordad::SqlDialect::Postgres, "ann", "Sample"}, text, error))
            return error.sqlstate + " " + error.text;
        auto s = db_->Prepare(text, error);
        if (!s)
            return error.sqlstate + " " + error.text;
        if (!s->Execute(parameters, error) || s->Next(error) != vordad::BackendStatement::Step::Row)
            return error.sqlstate + " " + error.text;
        vordad::Value v = s->ColumnValue(0);
        switch (v.kind) {
        case vordad::Value::Kind::Null: return "NULL";
        case vordad::Value::Kind::Integer: return std::to_string(v.integer);
        case vordad::Value::Kind::Real: return std::to_string(v.real);
        default: return v.bytes;
        }
    }
};

TEST_F(PgEscapes, TranslatedStatementsRun) {
    Exec("CREATE TABLE people (id integer, name varchar(20), born date, seen timestamp)");
    Exec("INSERT INTO people VALUES (1, 'ann', '1990-05-06', '2024-02-29 13:45:50')");
    Exec(
        "CREATE FUNCTION older_than(y integer) RETURNS SETOF people AS "
        "$$ SELECT * FROM people WHERE extract(year from born) < y $$ LANGUAGE sql");
    struct Case {
        const char* sql;
        const char* want;
    };
    const Case cases[] = {
        {"SELECT CAST({d '2024-02-29'} AS text)", "2024-02-29"},
        {"SELECT CAST({ts '2024-02-29 13:45:50.25'} AS text)", "2024-02-29 13:45:50.25"},
        {"SELECT id FROM people WHERE born = {d '1990-05-06'} AND seen < {ts '2025-01-01 00:00:00'}", "1"},
        {"SELECT {fn HOUR(seen)} FROM people", "13"},
        {"SELECT {fn SECOND({t '01:02:03'})}", "3"},
        {"SELECT {fn DAYOFWEEK(born)} FROM people", "1"},
        {"SELECT {fn MONTHNAME(born)} FROM people", "May"},
        {"SELECT {fn CONCAT(name, E'\\'{s}')} FROM people", "ann'{s}"},
        {"SELECT $x${fn UCASE(a)}$x$ || {fn UCASE('b')}", "{fn UCASE(a)}B"},
        {"SELECT {fn CONVERT(id, SQL_VARCHAR)} || '!' FROM people", "1!"},
        {"SELECT {fn TRUNCATE(2.567, 2)}::text", "2.56"},
        {"{call older_than(2000)}", "1"},
        {"SELECT {fn USERNAME()} = current_user", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(One(c.sql), c.want) << c.sql;
}

TEST_F(PgEscapes, MarkersKeepTheirValuesWhenTheArgumentsSwapPlaces) {
    std::vector<vordad::BoundValue> p = {
        {1, vordad::Value::Text("c")}, {2, vordad::Value::Text("abcabc")}, {3, vordad::Value::Int(4)}};
    EXPECT_EQ(One("SELECT {fn LOCATE(?, ?, ?)}", p), "6");
}

TEST_F(PgEscapes, AProcedureThatIsNoFunctionIsPostgresqlsError) {
    Exec("CREATE PROCEDURE nothing() LANGUAGE sql AS $$ SELECT 1 $$");
    std::string got = One("{call nothing}");
    EXPECT_NE(got.find("nothing() is a procedure"), std::string::npos) << got;
}

}  // namespace
}  // namespace vtest
