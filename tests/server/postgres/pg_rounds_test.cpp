// What a statement costs in waits on PostgreSQL: one per execution, its
// first included, and one per batch of parameter sets; a statement whose
// result type another session changed runs again when nothing is lost by
// it; a batch's failing set leaves exactly the sets before it.
#include <string>
#include <vector>

#include "backends/postgres/pg_connection.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;
using vordad::BoundValue;
using vordad::Value;

class PgRounds : public PgBackendTest {
protected:
    void SetUp() override {
        PgBackendTest::SetUp();
        Exec("CREATE TABLE t (k int4 NOT NULL PRIMARY KEY, v varchar(40))");
        Exec("CREATE VIEW tv AS SELECT k AS vk FROM t");
        Exec("CREATE SCHEMA other");
        Exec("CREATE TABLE other.t (k int4, v text NOT NULL)");
        Exec("INSERT INTO other.t VALUES (1, 'elsewhere')");
        Exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
    }
    vordad::PgConnection& Pg() { return static_cast<vordad::PgConnection&>(*db_); }

    // Runs another session's command on the same database.
    void Elsewhere(const std::string& sql) {
        PGconn* other = PQconnectdb(conninfo_.c_str());
        PGresult* r = PQexec(other, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(other);
        PQclear(r);
        PQfinish(other);
    }
    std::vector<int64_t> Keys() { return Integers("SELECT k FROM t ORDER BY k"); }
    static std::vector<std::vector<BoundValue>> Sets(const std::vector<int64_t>& keys) {
        std::vector<std::vector<BoundValue>> sets;
        for (int64_t k : keys)
            sets.push_back({{1, Value::Int(k)}, {2, Value::Text("v" + std::to_string(k))}});
        return sets;
    }
};

TEST_F(PgRounds, AnExecutionCostsOneRoundTripItsFirstIncluded) {
    struct Case {
        const char* sql;
        std::vector<BoundValue> parameters;
        const char* table;  // of the first column; "" for none
        const char* owner;
        int16_t nullability;
    };
    const Case cases[] = {
        {"SELECT 1", {}, "", "", 2},
        {"SELECT k, v FROM t WHERE k = ?", {{1, Value::Int(1)}}, "t", "public", 0},
        {"SELECT v FROM \"t\" WHERE k = ?", {{1, Value::Int(1)}}, "t", "public", 1},
        {"SELECT vk FROM tv", {}, "tv", "public", 1},
        {"SELECT v FROM other.t", {}, "t", "other", 0},
        {"INSERT INTO t SELECT max(k) + 1, ? FROM t", {{1, Value::Text("next")}}, "", "", 2},
        {"UPDATE t SET v = ? WHERE k = 1", {{1, Value::Text("eins")}}, "", "", 2},
    };
    for (int round = 0; round < 2; ++round)  // first runs, then kept ones
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.sql) + (round ? " (kept)" : " (first)"));
            uint64_t before = Pg().RoundTrips();
            vordad::ServerError error;
            auto s = db_->PrepareToRun(c.sql, error);
            ASSERT_TRUE(s) << error.text;
            ASSERT_TRUE(s->Execute(c.parameters, error)) << error.text;
            std::vector<vordad::ColumnType> columns = s->Describe();
            if (!columns.empty()) {
                EXPECT_EQ(columns[0].table, c.table);
                EXPECT_EQ(columns[0].owner, c.owner);
                EXPECT_EQ(columns[0].nullability, c.nullability);
                EXPECT_EQ(s->Next(error), Step::Row);
            } else {
                EXPECT_EQ(s->RowCount(), 1);
            }
            EXPECT_EQ(Pg().RoundTrips() - before, 1u);
        }

    // A prepare and its execution: one each.
    uint64_t before = Pg().RoundTrips();
    auto s = Prepare("SELECT v FROM t WHERE k > ?");
    ASSERT_TRUE(s);
    EXPECT_EQ(Pg().RoundTrips() - before, 1u);
    EXPECT_EQ(s->Describe()[0].table, "t");
    EXPECT_EQ(Run(*s, {{1, Value::Int(0)}}), "");
    EXPECT_EQ(Pg().RoundTrips() - before, 2u);

    // Statements no longer kept leave in the pipelines of later ones.
    for (int i = 0; i < 40; ++i) {
        before = Pg().RoundTrips();
        vordad::ServerError error;
        auto probe = db_->PrepareToRun("SELECT " + std::to_string(i) + " AS probe", error);
        ASSERT_TRUE(probe && probe->Execute({}, error)) << error.text;
        EXPECT_EQ(Pg().RoundTrips() - before, 1u) << i;
    }
    auto held = Prepare("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%AS probe'");
    ASSERT_TRUE(held && Run(*held) == "");
    vordad::ServerError error;
    ASSERT_EQ(held->Next(error), Step::Row);
    EXPECT_LE(held->ColumnValue(0).integer, static_cast<int64_t>(vordad::PgConnection::kKeptStatements));
}

TEST_F(PgRounds, ATransactionBeginsWithItsFirstStatement) {
    // The BEGIN costs no round trip of its own, and a transaction in which
    // nothing ran costs none at all.
    vordad::ServerError error;
    uint64_t before = Pg().RoundTrips();
    ASSERT_TRUE(Pg().Begin(error)) << error.text;
    EXPECT_TRUE(Pg().InTransaction());
    ASSERT_TRUE(Pg().Commit(error)) << error.text;
    ASSERT_TRUE(Pg().Begin(error)) << error.text;
    ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    EXPECT_EQ(Pg().RoundTrips() - before, 0u);

    // A first statement that does not parse leaves the transaction as
    // though it had been refused before the BEGIN: the next one runs.
    ASSERT_TRUE(Pg().Begin(error)) << error.text;
    auto missing = db_->PrepareToRun("SELECT * FROM missing", error);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Execute({}, error));
    EXPECT_EQ(error.sqlstate, "S0002") << error.text;
    before = Pg().RoundTrips();
    auto insert = db_->PrepareToRun("INSERT INTO t VALUES (5, 'five')", error);
    ASSERT_TRUE(insert && insert->Execute({}, error)) << error.text;
    EXPECT_EQ(Pg().RoundTrips() - before, 1u) << "the BEGIN went with the statement";
    EXPECT_TRUE(Pg().InTransaction());
    ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2})) << "the insert was in the transaction";

    // Later in a transaction it fails the transaction, as PostgreSQL has it.
    ASSERT_TRUE(Pg().Begin(error)) << error.text;
    Exec("INSERT INTO t VALUES (5, 'five')");
    EXPECT_FALSE(missing->Execute({}, error));
    EXPECT_FALSE(insert->Execute({}, error));
    EXPECT_TRUE(Pg().InTransaction());
    ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2}));

    // A catalog query or a batch begins it as well.
    ASSERT_TRUE(Pg().Begin(error)) << error.text;
    std::vector<vordad::SchemaTable> tables;
    ASSERT_TRUE(Pg().Tables({}, "%", tables, error)) << error.text;
    EXPECT_EQ(PQtransactionStatus(Pg().Handle()), PQTRANS_INTRANS);
    ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    ASSERT_TRUE(Pg().Begin(error)) << error.text;
    auto batch = Prepare("INSERT INTO t VALUES (?, ?)");
    ASSERT_TRUE(batch);
    std::vector<int64_t> counts;
    ASSERT_TRUE(batch->ExecuteBatch(Sets({6, 7}), counts, error)) << error.text;
    ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2}));
}

TEST_F(PgRounds, CopyInAPipelineIsRefusedAndTheSessionGoesOn) {
    for (const char* sql : {"COPY t FROM STDIN", "COPY t TO STDOUT", "COPY (SELECT 1) TO STDOUT"}) {
        for (bool prepared : {false, true}) {
            SCOPED_TRACE(std::string(sql) + (prepared ? " (prepared)" : " (run at once)"));
            vordad::ServerError error;
            auto s = prepared ? db_->Prepare(sql, error) : db_->PrepareToRun(sql, error);
            if (s) {
                EXPECT_FALSE(s->Execute({}, error));
            }
            EXPECT_FALSE(error.Empty());
            s.reset();
            EXPECT_FALSE(Pg().InTransaction());
            EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2}));
        }
    }
}

TEST_F(PgRounds, AChangedResultTypeRunsAgainWhereThatIsClean) {
    auto kept = [&](const char* sql) {
        vordad::ServerError error;
        auto s = db_->PrepareToRun(sql, error);
        EXPECT_TRUE(s && s->Execute({}, error)) << error.text;
    };
    kept("SELECT * FROM t ORDER BY k");
    Elsewhere("ALTER TABLE t ADD COLUMN w int4");
    // Run at once and described after: prepared afresh, transparently.
    vordad::ServerError error;
    auto s = db_->PrepareToRun("SELECT * FROM t ORDER BY k", error);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->Execute({}, error)) << error.text;
    EXPECT_EQ(s->Describe().size(), 3u);
    ASSERT_EQ(s->Next(error), Step::Row);
    EXPECT_EQ(s->ColumnValue(0).integer, 1);
    s.reset();

    // The client holds a description the new columns do not match: the
    // execution fails, as PostgreSQL has it.
    auto described = Prepare("SELECT * FROM t ORDER BY k");
    ASSERT_TRUE(described);
    EXPECT_EQ(described->Describe().size(), 3u);
    Elsewhere("ALTER TABLE t ADD COLUMN x int4");
    EXPECT_NE(Run(*described), "");
    described.reset();

    // Inside a transaction the statement's savepoint undoes the failure and
    // it runs again; without it the failure ends the transaction and
    // nothing runs again.
    const char* alter[] = {"ALTER TABLE t DROP COLUMN x", "ALTER TABLE t DROP COLUMN w"};
    for (bool savepoint : {true, false}) {
        SCOPED_TRACE(savepoint ? "under the savepoint" : "without it");
        Pg().Pipeline().Savepoint().Set(savepoint);
        kept("SELECT * FROM t ORDER BY k");
        Elsewhere(alter[savepoint ? 0 : 1]);
        ASSERT_TRUE(Pg().Begin(error)) << error.text;
        s = db_->PrepareToRun("SELECT * FROM t ORDER BY k", error);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Execute({}, error), savepoint) << error.text;
        EXPECT_TRUE(Pg().InTransaction());
        s.reset();
        ASSERT_TRUE(Pg().Rollback(error)) << error.text;
        kept("SELECT * FROM t ORDER BY k");
    }
}

TEST_F(PgRounds, ABatchCostsOneRoundTripAndStopsAtItsFailingSet) {
    auto insert = Prepare("INSERT INTO t VALUES (?, ?)");
    ASSERT_TRUE(insert);
    struct Case {
        const char* what;
        std::vector<std::vector<BoundValue>> sets;
        size_t ran;         // sets that succeeded
        const char* state;  // of the failing set; "" for none
        std::vector<int64_t> keys;
    };
    std::vector<std::vector<BoundValue>> zeroByte = Sets({20, 21, 22});
    zeroByte[1][1].value = Value::Text(std::string("a\0b", 3));
    const Case cases[] = {
        {"every set", Sets({10, 11, 12}), 3, "", {1, 2, 10, 11, 12}},
        {"a failing middle set", Sets({13, 14, 1, 15}), 2, "23000", {1, 2, 10, 11, 12, 13, 14}},
        {"a failing first set", Sets({2, 16}), 0, "23000", {1, 2, 10, 11, 12, 13, 14}},
        {"a value PostgreSQL cannot take", zeroByte, 1, "22005", {1, 2, 10, 11, 12, 13, 14, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> counts;
        vordad::ServerError error;
        uint64_t before = Pg().RoundTrips();
        bool ok = insert->ExecuteBatch(c.sets, counts, error);
        EXPECT_EQ(ok, *c.state == '\0');
        EXPECT_EQ(error.sqlstate, c.state) << error.text;
        EXPECT_EQ(counts, std::vector<int64_t>(c.ran, 1));
        // A failure in the pipeline costs the run of the sets before it again.
        EXPECT_EQ(Pg().RoundTrips() - before, ok || c.ran == 0 || std::string(c.state) == "22005" ? 1u : 2u);
        EXPECT_EQ(Keys(), c.keys) << "every set before the failing one exactly once, none after it";
        EXPECT_FALSE(Pg().InTransaction());
    }

    // In a transaction the sets join it, and a failing one fails it as a
    // failing statement does.
    vordad::ServerError error;
    ASSERT_TRUE(Pg().Begin(error));
    std::vector<int64_t> counts;
    EXPECT_FALSE(insert->ExecuteBatch(Sets({30, 31, 1, 32}), counts, error));
    EXPECT_EQ(error.sqlstate, "23000");
    EXPECT_EQ(counts, (std::vector<int64_t>{1, 1}));
    EXPECT_TRUE(Pg().InTransaction());
    ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2, 10, 11, 12, 13, 14, 20}));
    ASSERT_TRUE(Pg().Begin(error));
    counts.clear();
    EXPECT_TRUE(insert->ExecuteBatch(Sets({30, 31}), counts, error)) << error.text;
    ASSERT_TRUE(Pg().Commit(error)) << error.text;
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2, 10, 11, 12, 13, 14, 20, 30, 31}));
    EXPECT_EQ(insert->RowCount(), 1);
}

}  // namespace
}  // namespace vtest
