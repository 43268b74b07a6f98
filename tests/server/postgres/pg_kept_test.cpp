// Statements kept prepared by their text: reused, bounded, described anew
// after the schema changes, and a failed prepare (sent with its
// description in one round trip) leaves the session as it was.
#include <string>

#include "backends/postgres/pg_connection.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;

class PgKept : public PgBackendTest {
protected:
    // The statements the server holds for this session with this text.
    int64_t ServerStatements(const std::string& sql) {
        auto s = Prepare("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE ?");
        if (!s || Run(*s, {{1, vordad::Value::Text(sql)}}) != "")
            return -1;
        vordad::ServerError error;
        return s->Next(error) == Step::Row ? s->ColumnValue(0).integer : -1;
    }
    int64_t First(vordad::BackendStatement& s) {
        vordad::ServerError error;
        EXPECT_EQ(Run(s), "");
        return s.Next(error) == Step::Row ? s.ColumnValue(0).integer : -1;
    }
};

TEST_F(PgKept, ATextPreparedAgainReusesOneStatementAndTwoCursorsShareNone) {
    Exec("CREATE TABLE t (k int4)");
    Exec("INSERT INTO t VALUES (1), (2), (3)");
    for (int i = 0; i < 3; ++i) {
        auto s = Prepare("SELECT k FROM t ORDER BY k");
        ASSERT_TRUE(s);
        EXPECT_EQ(First(*s), 1);
    }
    EXPECT_EQ(ServerStatements("SELECT k FROM t ORDER BY k"), 1);

    auto a = Prepare("SELECT k FROM t ORDER BY k");
    auto b = Prepare("SELECT k FROM t ORDER BY k");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(First(*a), 1);
    EXPECT_EQ(First(*b), 1);
    vordad::ServerError error;
    ASSERT_EQ(a->Next(error), Step::Row);
    EXPECT_EQ(a->ColumnValue(0).integer, 2);
    ASSERT_EQ(b->Next(error), Step::Row);
    EXPECT_EQ(b->ColumnValue(0).integer, 2);
    a.reset();
    b.reset();
    EXPECT_EQ(ServerStatements("SELECT k FROM t ORDER BY k"), 1);
}

TEST_F(PgKept, TheServerHoldsABoundedNumber) {
    for (int i = 0; i < 40; ++i) {
        auto s = Prepare("SELECT " + std::to_string(i) + " AS kept_probe");
        ASSERT_TRUE(s);
        EXPECT_EQ(First(*s), i);
    }
    int64_t held = ServerStatements("%kept_probe%");
    EXPECT_GE(held, 1);
    EXPECT_LE(held, static_cast<int64_t>(vordad::PgConnection::kKeptStatements));
}

TEST_F(PgKept, ADescriptionFollowsTheSchema) {
    vordad::PgConnection& pg = static_cast<vordad::PgConnection&>(*db_);
    vordad::ServerError error;
    Exec("CREATE TABLE t (k int4)");
    auto columns = [&] {
        auto s = Prepare("SELECT * FROM t");
        EXPECT_TRUE(s);
        EXPECT_EQ(Run(*s), "");
        return s ? s->ColumnCount() : 0u;
    };
    EXPECT_EQ(columns(), 1u);
    Exec("ALTER TABLE t ADD COLUMN j int4");
    EXPECT_EQ(columns(), 2u);
    // DDL undone by a rollback takes the description with it.
    ASSERT_TRUE(pg.Begin(error)) << error.text;
    Exec("ALTER TABLE t ADD COLUMN x int4");
    EXPECT_EQ(columns(), 3u);
    ASSERT_TRUE(pg.Rollback(error)) << error.text;
    EXPECT_EQ(columns(), 2u);
    // Another session's change fails a kept statement once, not for good.
    {
        auto kept = Prepare("SELECT * FROM t");
        ASSERT_TRUE(kept);
    }
    PGconn* other = PQconnectdb(conninfo_.c_str());
    PGresult* r = PQexec(other, "ALTER TABLE t ADD COLUMN y int4");
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK);
    PQclear(r);
    PQfinish(other);
    {
        auto stale = Prepare("SELECT * FROM t");
        ASSERT_TRUE(stale);
        Run(*stale);  // PostgreSQL may refuse the changed result type
    }
    EXPECT_EQ(columns(), 3u);
    // A session that made the server forget its statements goes on.
    Exec("DEALLOCATE ALL");
    EXPECT_EQ(columns(), 3u);
    Exec("DISCARD ALL");
    EXPECT_EQ(columns(), 3u);
}

TEST_F(PgKept, AFailedPrepareLeavesTheSessionAsItWas) {
    vordad::PgConnection& pg = static_cast<vordad::PgConnection&>(*db_);
    Exec("CREATE TABLE t (k int4)");
    struct Case {
        const char* sql;
        const char* state;
    };
    const Case cases[] = {
        {"SELEC 1", "37000"},
        {"SELECT * FROM missing", "S0002"},
        {"SELECT nothing FROM t", "S0022"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        vordad::ServerError error;
        EXPECT_FALSE(db_->Prepare(c.sql, error));
        EXPECT_EQ(error.sqlstate, c.state) << error.text;
        EXPECT_FALSE(error.text.empty());
        EXPECT_FALSE(pg.InTransaction());
        auto s = Prepare("SELECT 7");
        ASSERT_TRUE(s);
        EXPECT_EQ(First(*s), 7);

        // Inside a transaction the statement's savepoint undoes the failure
        // and the transaction goes on; without it the failure fails the
        // transaction, as PostgreSQL has it, until its rollback.
        for (bool savepoint : {true, false}) {
            SCOPED_TRACE(savepoint ? "under the savepoint" : "without it");
            pg.Pipeline().Savepoint().Set(savepoint);
            ASSERT_TRUE(pg.Begin(error)) << error.text;
            EXPECT_FALSE(db_->Prepare(c.sql, error));
            EXPECT_TRUE(pg.InTransaction());
            vordad::ServerError failed;
            auto kept = db_->Prepare("SELECT 7", failed);
            EXPECT_EQ(kept && kept->Execute({}, failed), savepoint);
            EXPECT_EQ(failed.Empty(), savepoint) << failed.text;
            kept.reset();
            ASSERT_TRUE(pg.Rollback(error)) << error.text;
            auto again = Prepare("SELECT 7");
            ASSERT_TRUE(again);
            EXPECT_EQ(First(*again), 7);
        }
        pg.Pipeline().Savepoint().Set(true);
    }
}

}  // namespace
}  // namespace vtest
