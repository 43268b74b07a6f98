// The savepoint of each statement inside a transaction, in the backend: it
// costs no round trip, failing or not; the client's own savepoints and
// SET TRANSACTION keep working; vordad's look-ups of origins and catalogs
// never fail the client's transaction. And the commands PostgreSQL runs
// only outside a transaction block run on every path in autocommit, and
// inside a transaction fail with PostgreSQL's record.
#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_transaction_control.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;
using vordad::BoundValue;
using vordad::Value;

class PgSavepoint : public PgBackendTest {
protected:
    void SetUp() override {
        PgBackendTest::SetUp();
        PQsetNoticeProcessor(
            Pg().Handle(), [](void*, const char*) {}, nullptr);  // VACUUM's warnings
        Exec("CREATE TABLE t (k int4 PRIMARY KEY)");
    }
    vordad::PgConnection& Pg() { return static_cast<vordad::PgConnection&>(*db_); }

    // sql run at once; the SQLSTATE and text of its failure, "" when it ran.
    std::string Direct(const std::string& sql, const std::vector<BoundValue>& parameters = {}) {
        vordad::ServerError error;
        auto s = db_->PrepareToRun(sql, error);
        if (s && s->Execute(parameters, error))
            return "";
        return error.sqlstate + " " + error.text;
    }
    std::vector<int64_t> Keys() { return Integers("SELECT k FROM t ORDER BY k"); }
};

TEST_F(PgSavepoint, AStatementCostsTheSameRoundTripsWithTheSavepointOrWithout) {
    // One transaction's statements: the waits of each, with the savepoint
    // and without; a failure's undoing rides with the next statement.
    auto steps = [&](bool savepoint) {
        Pg().Pipeline().Savepoint().Set(savepoint);
        Exec("DELETE FROM t");
        vordad::ServerError error;
        std::vector<uint64_t> waits;
        auto measure = [&](auto&& step) {
            uint64_t before = Pg().RoundTrips();
            step();
            waits.push_back(Pg().RoundTrips() - before);
        };
        EXPECT_TRUE(Pg().Begin(error));
        auto insert = Prepare("INSERT INTO t VALUES (?)");
        for (int64_t k : {1, 2, 1, 3})  // the second 1 fails
            measure([&] { Run(*insert, {{1, Value::Int(k)}}); });
        measure([&] { Direct("INSERT INTO t VALUES (4)"); });
        measure([&] { Direct("INSERT INTO nope VALUES (4)"); });                             // does not parse
        measure([&] { Direct("SELECT k FROM t WHERE k > " + std::to_string(savepoint)); });  // its origins looked up
        measure([&] {
            std::vector<vordad::SchemaTable> tables;
            Pg().Tables({}, "%", tables, error);
        });
        measure([&] {
            std::vector<int64_t> counts;
            insert->ExecuteBatch({{{1, Value::Int(5)}}, {{1, Value::Int(6)}}}, counts, error);
        });
        measure([&] { Pg().Commit(error); });
        return waits;
    };
    std::vector<uint64_t> with = steps(true);
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
    std::vector<uint64_t> without = steps(false);
    EXPECT_EQ(Keys(), std::vector<int64_t>()) << "without the savepoint the failure failed the transaction";
    EXPECT_EQ(with, without);
    EXPECT_EQ(with, std::vector<uint64_t>(with.size(), 1u));
}

TEST_F(PgSavepoint, TheClientsOwnSavepointsAndTransactionModeStandAlone) {
    vordad::ServerError error;
    ASSERT_TRUE(Pg().Begin(error));
    EXPECT_EQ(Direct("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"), "") << "the first statement sets the mode";
    auto level = Prepare("SHOW transaction_isolation");
    ASSERT_TRUE(level && Run(*level) == "");
    ASSERT_EQ(level->Next(error), Step::Row);
    EXPECT_EQ(level->ColumnValue(0).bytes, "serializable");
    level.reset();
    EXPECT_EQ(Direct("INSERT INTO t VALUES (1)"), "");
    EXPECT_EQ(Direct("SAVEPOINT mine"), "");
    EXPECT_EQ(Direct("INSERT INTO t VALUES (2)"), "");
    EXPECT_NE(Direct("INSERT INTO t VALUES (1)"), "");
    EXPECT_EQ(Direct("INSERT INTO t VALUES (3)"), "");
    EXPECT_EQ(Direct("ROLLBACK TO SAVEPOINT mine"), "") << "the client's savepoint stands";
    EXPECT_EQ(Direct("INSERT INTO t VALUES (4)"), "");
    EXPECT_EQ(Direct("RELEASE SAVEPOINT mine"), "");
    // A failure just before the client's own savepoint command is undone
    // first.
    EXPECT_EQ(Direct("SAVEPOINT again"), "");
    EXPECT_NE(Direct("INSERT INTO t VALUES (4)"), "");
    EXPECT_EQ(Direct("RELEASE SAVEPOINT again"), "");
    ASSERT_TRUE(Pg().Commit(error)) << error.text;
    EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 4}));

    // The texts that steer the transaction, read past comments; the
    // others run under the savepoint.
    struct Text {
        const char* sql;
        bool controls;
    };
    const Text texts[] = {
        {"begin", true},
        {"  START TRANSACTION", true},
        {"/* c */ COMMIT", true},
        {"-- c\nEND", true},
        {"ROLLBACK TO x", true},
        {"abort", true},
        {"SAVEPOINT x", true},
        {"release x", true},
        {"PREPARE TRANSACTION 'x'", true},
        {"set local transaction read only", true},
        {"SET TRANSACTION SNAPSHOT '1'", true},
        {"PREPARE p AS SELECT 1", false},
        {"SET search_path = public", false},
        {"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", false},
        {"\"savepoint\"", false},
        {"SELECT 'commit'", false},
        {"with c as (select 1) select * from c", false},
        {"", false},
    };
    for (const Text& text : texts)
        EXPECT_EQ(vordad::ControlsTransaction(text.sql), text.controls) << text.sql;
}

TEST_F(PgSavepoint, ARefusedLookUpLeavesTheClientsTransactionAsItWas) {
    Exec("INSERT INTO t VALUES (1)");
    AsSuperuser("REVOKE SELECT ON pg_catalog.pg_attribute FROM PUBLIC");
    for (bool savepoint : {true, false}) {
        SCOPED_TRACE(savepoint ? "under the savepoint" : "without it");
        Pg().Pipeline().Savepoint().Set(savepoint);
        vordad::ServerError error;
        ASSERT_TRUE(Pg().Begin(error));
        EXPECT_EQ(Direct(savepoint ? "INSERT INTO t VALUES (2)" : "INSERT INTO t VALUES (12)"), "");
        // A text of its own each time: a kept statement would skip the look-up.
        std::string sql = std::string("SELECT k FROM t WHERE k > ") + (savepoint ? "0" : "-1");
        auto s = db_->PrepareToRun(sql, error);
        ASSERT_TRUE(s);
        std::vector<vordad::SchemaColumn> columns;
        if (savepoint) {
            // The statement runs without the origins, the catalog request
            // fails alone, and the transaction goes on.
            ASSERT_TRUE(s->Execute({}, error)) << error.text;
            ASSERT_EQ(s->Next(error), Step::Row);
            EXPECT_EQ(s->Describe()[0].table, "") << "no origins without the look-up";
            s.reset();
            EXPECT_FALSE(Pg().Columns({}, "t", "%", columns, error));
            EXPECT_EQ(Direct("INSERT INTO t VALUES (3)"), "");
            ASSERT_TRUE(Pg().Commit(error)) << error.text;
            EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2, 3}));
        } else {
            // The refused look-up fails the transaction, as before.
            EXPECT_FALSE(s->Execute({}, error));
            s.reset();
            EXPECT_NE(Direct("INSERT INTO t VALUES (4)"), "");
            EXPECT_FALSE(Pg().Commit(error));
            EXPECT_EQ(Keys(), (std::vector<int64_t>{1, 2, 3}));
        }
    }
}

TEST_F(PgSavepoint, ACommandThatRunsOnlyOutsideATransactionRunsOnEveryPath) {
    Exec("CREATE TABLE p (k int4) PARTITION BY RANGE (k)");
    Exec("CREATE TABLE p1 PARTITION OF p FOR VALUES FROM (0) TO (10)");
    Exec("CREATE INDEX ti ON t (k)");
    Exec("CLUSTER t USING ti");
    std::string database = "vordo_outside_" + std::to_string(getpid());
    struct Command {
        std::string sql;
        std::string undo;  // between two runs; "" when it runs again as it is
    };
    const Command commands[] = {
        {"VACUUM", ""},
        {"VACUUM ANALYZE", ""},
        {"VACUUM (ANALYZE) t", ""},
        {"CLUSTER", ""},
        {"CREATE INDEX CONCURRENTLY IF NOT EXISTS tc ON t (k)", ""},
        {"REINDEX TABLE CONCURRENTLY t", ""},
        {"DROP INDEX CONCURRENTLY IF EXISTS tc", ""},
        {"ALTER TABLE p DETACH PARTITION p1 CONCURRENTLY",
         "ALTER TABLE p ATTACH PARTITION p1 FOR VALUES FROM (0) TO (10)"},
        {"CREATE DATABASE " + database, "DROP DATABASE " + database},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.sql);
        auto undo = [&] {
            if (!c.undo.empty())
                Exec(c.undo);
        };
        // In autocommit: prepared, run at once, and a batch of two sets.
        auto prepared = Prepare(c.sql);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(Run(*prepared), "");
        undo();
        EXPECT_EQ(Run(*prepared), "") << "run again";
        undo();
        EXPECT_EQ(Direct(c.sql), "");
        undo();
        if (c.undo.empty()) {
            std::vector<int64_t> counts;
            vordad::ServerError error;
            EXPECT_TRUE(prepared->ExecuteBatch({{}, {}}, counts, error)) << error.text;
            EXPECT_EQ(counts.size(), 2u);
        }
        prepared.reset();

        // In a transaction, as PostgreSQL has it: refused, and the
        // transaction goes on.
        vordad::ServerError error;
        ASSERT_TRUE(Pg().Begin(error));
        EXPECT_EQ(Direct("INSERT INTO t VALUES (1)"), "");
        std::string refused = Direct(c.sql);
        EXPECT_EQ(refused.substr(0, 5), "25000") << refused;
        EXPECT_NE(refused.find("cannot run inside a transaction block"), std::string::npos) << refused;
        auto inside = Prepare(c.sql);
        ASSERT_TRUE(inside);
        EXPECT_EQ(Run(*inside).substr(0, 5), "25000");
        inside.reset();
        EXPECT_EQ(Direct("INSERT INTO t VALUES (2)"), "");
        ASSERT_TRUE(Pg().Rollback(error)) << error.text;
    }
}

}  // namespace
}  // namespace vtest
