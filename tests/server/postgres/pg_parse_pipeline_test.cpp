// The steps of a statement's pipeline when the first one fails: a look-up
// of the columns' origins that the server refuses leaves the parse, the
// description, the deferred BEGIN and the execution after it to be read in
// their turn, and the statement runs without the origins.
#include <libpq-fe.h>

#include <cstdlib>
#include <string>

#include "backends/postgres/pg_connection.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;

class PgParsePipeline : public PgBackendTest {
protected:
    vordad::PgConnection& Pg() { return static_cast<vordad::PgConnection&>(*db_); }
};

TEST_F(PgParsePipeline, ARefusedLookUpOfOriginsLeavesTheStatementToRun) {
    Exec("CREATE TABLE t (k int4 NOT NULL)");
    Exec("INSERT INTO t VALUES (7)");
    auto before = Prepare("SELECT k FROM t");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->Describe()[0].table, "t") << "the look-up serves before the grant is taken";
    before.reset();
    AsSuperuser("REVOKE SELECT ON pg_catalog.pg_attribute FROM PUBLIC");

    struct Case {
        const char* what;
        bool prepared;
        bool inTransaction;
    };
    const Case cases[] = {
        {"run at once", false, false},
        {"prepared", true, false},
        // The look-up goes before the transaction's BEGIN: its failure
        // does not fail the transaction.
        {"run at once, first in a transaction", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vordad::ServerError error;
        if (c.inTransaction) {
            ASSERT_TRUE(Pg().Begin(error)) << error.text;
        }
        // A text of its own each time: a kept statement would skip the look-up.
        std::string sql = "SELECT k FROM t WHERE k > " + std::to_string(--n);
        auto s = c.prepared ? db_->Prepare(sql, error) : db_->PrepareToRun(sql, error);
        ASSERT_TRUE(s) << error.text;
        ASSERT_TRUE(s->Execute({}, error)) << error.text;
        ASSERT_EQ(s->Next(error), Step::Row) << error.text;
        EXPECT_EQ(s->ColumnValue(0).integer, 7);
        EXPECT_EQ(s->Describe()[0].table, "") << "no origins without the look-up";
        EXPECT_EQ(s->Next(error), Step::End) << error.text;
        s.reset();
        if (c.inTransaction) {
            EXPECT_EQ(PQtransactionStatus(Pg().Handle()), PQTRANS_INTRANS);
            Exec("INSERT INTO t VALUES (8)");
            ASSERT_TRUE(Pg().Rollback(error)) << error.text;
        }
        EXPECT_FALSE(Pg().InTransaction());
    }
}

}  // namespace
}  // namespace vtest
