// PostgreSQL's own transactions, isolation levels and read-only mode
// behind the backend's transaction operations.
#include <string>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_statement.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;

// Walks one connection through rollback, commit, a failed transaction, the isolation levels and
// read-only mode, in that order. The steps share table t and the connection's state, so the rows
// and the level left by one step are what the next one finds.
class PgTransactions : public PgBackendTest {};

TEST_F(PgTransactions, TransactionsIsolationAndReadOnly) {
    vordad::PgConnection& pg = static_cast<vordad::PgConnection&>(*db_);
    Exec("CREATE TABLE t (k int4)");
    vordad::ServerError error;
    EXPECT_FALSE(pg.InTransaction());
    ASSERT_TRUE(pg.Begin(error)) << error.text;
    EXPECT_TRUE(pg.InTransaction());
    Exec("INSERT INTO t VALUES (1)");
    ASSERT_TRUE(pg.Rollback(error)) << error.text;
    EXPECT_FALSE(pg.InTransaction());
    ASSERT_TRUE(pg.Begin(error));
    Exec("INSERT INTO t VALUES (2)");
    ASSERT_TRUE(pg.Commit(error)) << error.text;
    auto count = Prepare("SELECT count(*), min(k) FROM t");
    ASSERT_EQ(Run(*count), "");
    ASSERT_EQ(count->Next(error), Step::Row);
    EXPECT_EQ(count->ColumnValue(0).integer, 1);
    EXPECT_EQ(count->ColumnValue(1).integer, 2);

    // A failed transaction's commit is a rollback, and says so (without the
    // savepoint of each statement, which would undo the failure alone).
    pg.Pipeline().Savepoint().Set(false);
    ASSERT_TRUE(pg.Begin(error));
    Exec("INSERT INTO t VALUES (3)");
    auto bad = Prepare("SELECT 1 / (k - k) FROM t");
    EXPECT_NE(Run(*bad), "");
    EXPECT_TRUE(pg.InTransaction());
    EXPECT_FALSE(pg.Commit(error));
    EXPECT_EQ(error.sqlstate, "S1000");
    EXPECT_FALSE(pg.InTransaction());
    pg.Pipeline().Savepoint().Set(true);

    for (int level : {1, 2, 4, 8}) {
        ASSERT_TRUE(pg.SetIsolation(level, error)) << level << ": " << error.text;
    }
    EXPECT_FALSE(pg.SetIsolation(16, error));
    EXPECT_EQ(error.sqlstate, "S1C00");
    EXPECT_FALSE(pg.SetIsolation(3, error));
    EXPECT_EQ(error.sqlstate, "S1009");
    auto level = Prepare("SHOW transaction_isolation");
    ASSERT_EQ(Run(*level), "");
    ASSERT_EQ(level->Next(error), Step::Row);
    EXPECT_EQ(level->ColumnValue(0).bytes, "serializable");

    ASSERT_TRUE(pg.SetReadOnly(true, error)) << error.text;
    auto insert = Prepare("INSERT INTO t VALUES (4)");
    ASSERT_TRUE(insert);
    EXPECT_TRUE(static_cast<vordad::PgStatement&>(*insert).ReadsOnly()) << "PostgreSQL refuses the change itself";
    EXPECT_EQ(Run(*insert).substr(0, 5), "25000");
    ASSERT_TRUE(pg.SetReadOnly(false, error));
    EXPECT_EQ(Run(*insert), "");
}

}  // namespace
}  // namespace vtest
