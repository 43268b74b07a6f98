// A statement that fails inside a manual-commit transaction undoes only
// itself: the statements before and after it commit, on PostgreSQL as on
// SQLite, whichever way the failing statement ran (prepared, at once, its
// rows in the execution's first block or fetched one by one, a batch, a
// prepare that does not parse). With --statement-rollback off, PostgreSQL
// fails the whole transaction until its end, as before.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "client/result_rows.h"
#include "client/test_client.h"
#include "postgres/pg_fixture.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;

// The setups each case runs under. PostgresOff is the one where a failed statement is expected to
// cost the whole transaction.
enum class Engine { Sqlite, Postgres, PostgresOff };

// These texts also become the parameterised tests' names once all but letters and digits are
// dropped, so they must still differ after that.
const char* Name(Engine e) {
    switch (e) {
    case Engine::Sqlite: return "SQLite";
    case Engine::Postgres: return "PostgreSQL";
    case Engine::PostgresOff: return "PostgreSQL, --statement-rollback off";
    }
    return "?";
}

// The ways the failing statement runs.
enum class Way { Prepared, Direct, FirstBlock, Fetch, Batch, Unparsable };

// One failing statement and what should survive it. Rows 1 and 2, which the test itself inserts
// around the failure, are not part of kept; only the batch leaves rows of its own.
struct Case {
    const char* what;
    Way way;
    const char* sql;
    Strings kept;  // the rows of t it leaves in the transaction
};

// The failing statements change something before they fail, which the
// failure must undo: rows of t, or v of src's first row.
const Case kCases[] = {
    {"a prepared statement", Way::Prepared, "INSERT INTO t SELECT k + 100 FROM t UNION ALL SELECT 1", {}},
    {"a statement run at once", Way::Direct, "INSERT INTO t SELECT k + 200 FROM t UNION ALL SELECT 1", {}},
    {"a statement failing within its first block",
     Way::FirstBlock,
     "UPDATE src SET v = 'changed' RETURNING abs(-9223372036854775807 - (k - 1))",
     {}},
    {"a statement failing at a fetch",
     Way::Fetch,
     "UPDATE src SET v = 'changed' RETURNING abs(-9223372036854775807 - (k - 1))",
     {}},
    {"a batch failing at its third set", Way::Batch, "INSERT INTO t VALUES (?)", {"10", "11"}},
    {"a prepare that does not parse", Way::Unparsable, "SELEC k FROM t", {}},
    {"a table that is not there", Way::Direct, "DROP TABLE nope", {}},
};

// Gives each test a server of its own with two sessions on it. client_ runs the transaction and
// the failing statement, while other_ only reads, so what it sees has been committed.
class StatementRollback : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        Engine engine = GetParam();
        // SQLite needs no arguments; both PostgreSQL engines get a newly created database and
        // differ only in the rollback option.
        if (engine == Engine::Sqlite) {
            server_ = std::make_unique<VordadProcess>();
        } else {
            ASSERT_FALSE(ClusterConninfo().empty()) << "run through tests/pg/with_cluster.sh";
            std::string conninfo = CreateDatabase();
            ASSERT_FALSE(conninfo.empty());
            std::vector<std::string> args = {"--postgres", conninfo, "--vordad-logins"};
            if (engine == Engine::PostgresOff)
                args.insert(args.end(), {"--statement-rollback", "off"});
            server_ = std::make_unique<VordadProcess>(args, false);
        }
        ASSERT_TRUE(server_->Started()) << server_->LogText();
        ASSERT_TRUE(client_.Start(server_->Port()));
        ASSERT_TRUE(other_.Start(server_->Port()));
        // The primary key is what the failing inserts collide with, and src needs its two rows so
        // that the failing update can get past the first before it fails on the second.
        Must("CREATE TABLE t (k INTEGER PRIMARY KEY)");
        Must("CREATE TABLE src (k INTEGER, v VARCHAR(20))");
        Must("INSERT INTO src VALUES (1, 'one')");
        Must("INSERT INTO src VALUES (2, 'two')");
    }
    void TearDown() override {
        // Both sessions are closed before the server is asked to stop, and its exit code is part
        // of the test.
        client_.Close();
        other_.Close();
        EXPECT_EQ(server_->Stop(), 0) << server_->LogText();
    }

    // For statements that have to succeed. A failed assertion here leaves only this helper; the
    // caller goes on with the failure recorded.
    void Must(const std::string& sql) {
        uint32_t id = client_.AllocStatement();
        ASSERT_EQ(client_.ExecDirect(id, sql), 0) << sql << ": " << client_.Error(id).text;
        client_.FreeStatement(id, 1);
    }
    // sql at once on the client; the SQLSTATE of its failure, "" when it ran.
    std::string Run(const std::string& sql) {
        uint32_t id = client_.AllocStatement();
        // The error is asked for by statement id, so it is read before the statement is freed. Any
        // return code other than 0 counts as a failure.
        std::string state = client_.ExecDirect(id, sql) == 0 ? "" : client_.Error(id).sqlstate;
        client_.FreeStatement(id, 1);
        return state;
    }
    // The code chooses the message as well as the field to fill: 27 sets the autocommit mode,
    // where 0 is off and 1 is on, and any other code sets the transaction type. The tests send 44
    // with 0 to commit.
    int Option(uint16_t code, int32_t value) {
        std::unique_ptr<vordo::CQMessage> m(vordo::CreateMessage(code));
        if (code == 27)
            m->autocommitMode()->value = value;
        else
            m->transactionType()->value = value;
        return client_.Exchange(*m);
    }
    // The first column of every row, as the other session sees them.
    Strings Rows(const std::string& sql) {
        // Reading through other_ is what proves a commit: rows still pending in client_'s
        // transaction would not show up here.
        uint32_t id = other_.AllocStatement();
        vordo::ExecDirectRequest m;
        m.statementId()->value = id;
        SetText(m.statement()->value, sql);
        ResultRows result = ReadResult(other_, m, id);
        EXPECT_EQ(result.returnCode, 0) << other_.Error(id).text;
        other_.FreeStatement(id, 1);
        Strings values;
        for (const auto& row : result.rows)
            values.push_back(row.at(0));
        return values;
    }

    // Runs the case's statement, which must fail one way or another.
    void Fail(const Case& c) {
        // Each way leaves in rc the code of the step that failed, and the check after the switch
        // wants exactly -1, so a statement that unexpectedly succeeds is caught there.
        uint32_t id = client_.AllocStatement();
        int rc = 0;
        switch (c.way) {
        case Way::Direct: rc = client_.ExecDirect(id, c.sql); break;
        case Way::Prepared:
        case Way::Unparsable: {
            vordo::PrepareRequest prepare;
            prepare.statementId()->value = id;
            SetText(prepare.statement()->value, c.sql);
            rc = client_.Exchange(prepare);
            // Executed only if the prepare went through. One path thus serves both ways: a
            // statement that does not parse may be refused at either step, and rc holds whichever
            // code came last.
            if (rc == 0) {
                vordo::ExecuteRequest execute;
                execute.statementId()->value = id;
                rc = client_.Exchange(execute);
            }
            break;
        }
        case Way::FirstBlock: {
            vordo::FirstBlockExecDirectRequest m;
            m.statementId()->value = id;
            SetText(m.statement()->value, c.sql);
            // Sixteen rows leave room for both rows of src, so the failure on the second falls
            // inside the block that comes with the execution.
            m.blockRows()->value = 16;
            m.blockBytes()->value = 1 << 20;
            rc = client_.Exchange(m);
            // The execution may have run: the block then ends with the failure.
            if (rc == 0)
                rc = m.blockEnd()->value == -1 ? -1 : 0;
            break;
        }
        case Way::Fetch: {
            rc = client_.ExecDirect(id, c.sql);
            // For k = 1 the statement returns abs(-9223372036854775807), which fits 64 bits; for k
            // = 2 it needs abs(-9223372036854775808), which does not, and fails. The loop ends at
            // the first nonzero code, so a failure already reported by the execution skips the
            // fetches. Three tries are enough to run past src's two rows.
            for (int row = 0; rc == 0 && row < 3; ++row) {
                vordo::FetchRequest fetch;
                fetch.statementId()->value = id;
                fetch.columnNumberVector()->SetCount(1);
                fetch.columnNumberVector()->SetAt(1, 0);
                rc = client_.Exchange(fetch);
            }
            break;
        }
        case Way::Batch: {
            vordo::PrepareRequest prepare;
            prepare.statementId()->value = id;
            SetText(prepare.statement()->value, c.sql);
            ASSERT_EQ(client_.Exchange(prepare), 0) << client_.Error(id).text;
            vordo::BatchExecuteRequest m;
            m.statementId()->value = id;
            // Key 1 is already in t, put there by the test before the failure. Sets 10 and 11
            // therefore run, the third hits the primary key and 12 is never reached, which is why
            // the case keeps 10 and 11.
            for (uint32_t k : {10, 11, 1, 12}) {
                vordo::ParameterDataSetElement set;
                set.List().Append(Parameter(1, 4, LE32(k)));
                ASSERT_TRUE(m.parameterSets()->AppendSet(set));
            }
            // The exchange itself returns 0 although a set failed; the failure is reported in
            // batchEnd, next to the row counts of the sets that ran.
            ASSERT_EQ(client_.Exchange(m), 0);
            EXPECT_EQ(m.rowCounts()->Count(), 2u) << "the sets before the failing one ran";
            rc = m.batchEnd()->value;
            break;
        }
        }
        EXPECT_EQ(rc, -1) << "the statement failed";
        client_.FreeStatement(id, 1);
    }

    std::unique_ptr<VordadProcess> server_;
    TestClient client_, other_;
};

// Each case puts the failing statement between two inserts in one transaction, commits, and lets
// the other session read what is left.
TEST_P(StatementRollback, AFailedStatementInATransactionUndoesOnlyItself) {
    const bool goesOn = GetParam() != Engine::PostgresOff;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Runs with autocommit on, so it takes effect before the transaction starts and clears
        // what the previous case committed.
        Must("DELETE FROM t");
        ASSERT_EQ(Option(27, 0), 0) << "autocommit off";
        // Besides showing that earlier work survives, row 1 provides the duplicate. The prepared
        // case, for example, inserts 1 + 100 = 101 and then 1, which fails; 101 must be gone
        // afterwards.
        ASSERT_EQ(Run("INSERT INTO t VALUES (1)"), "");
        Fail(c);
        if (goesOn) {
            EXPECT_EQ(Run("INSERT INTO t VALUES (2)"), "") << "the transaction goes on";
            EXPECT_EQ(Option(44, 0), 0) << "commit: " << client_.Error(0).text;
            // The kept rows can simply be appended because their keys are above 2: the batch case
            // expects 1, 2, 10, 11 in key order.
            Strings expected = {"1", "2"};
            expected.insert(expected.end(), c.kept.begin(), c.kept.end());
            EXPECT_EQ(Rows("SELECT k FROM t ORDER BY k"), expected);
        } else {
            // PostgreSQL refuses every statement until the transaction
            // ends, and its commit is a rollback.
            EXPECT_EQ(Run("INSERT INTO t VALUES (2)"), "25000");
            EXPECT_EQ(Option(44, 0), -1) << "commit";
            EXPECT_EQ(client_.Error(0).sqlstate, "S1000");
            // Row 1 is gone too, although it was inserted before the failure.
            EXPECT_EQ(Rows("SELECT k FROM t ORDER BY k"), Strings());
        }
        EXPECT_EQ(Rows("SELECT v FROM src ORDER BY k"), (Strings{"one", "two"})) << "the failed update left nothing";
        // Without this the next case's DELETE would open a transaction instead of committing by
        // itself.
        ASSERT_EQ(Option(27, 1), 0) << "autocommit on";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StatementRollback,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres, Engine::PostgresOff),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             // GoogleTest does not accept spaces or punctuation in parameter
                             // names, so the last engine becomes PostgreSQLstatementrollbackoff.
                             std::string name;
                             for (const char* c = Name(info.param); *c; ++c)
                                 if (isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// Checks the command line alone, without starting a server. Where runs is false, the value of on
// is not looked at.
TEST(StatementRollbackOption, OnByDefaultAndOffOnlyOnPostgres) {
    struct Case {
        std::vector<std::string> args;
        bool runs;
        bool on;
    };
    const Case cases[] = {
        {{"--postgres", "host=db"}, true, true},
        {{"--postgres", "host=db", "--statement-rollback", "off"}, true, false},
        {{"--postgres", "host=db", "--statement-rollback", "on"}, true, true},
        {{"--statement-rollback", "on"}, true, true},
        // SQLite undoes a failed statement alone whatever the option says.
        {{"--statement-rollback", "off"}, false, true},
        {{"--postgres", "host=db", "--statement-rollback", "no"}, false, true},
        {{"--postgres", "host=db", "--statement-rollback"}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The parser gets a full argv, program name first. It is inserted before the pointers are
        // taken, since argv points into the strings of args and changing the vector later could
        // leave them dangling.
        args.insert(args.begin(), "vordad");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        // Fresh options for each case, so the first one, which does not name the option, shows the
        // default.
        vordad::ServerOptions options;
        std::string message;
        vordad::ParseResult result = vordad::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, message);
        EXPECT_EQ(result, c.runs ? vordad::ParseResult::Run : vordad::ParseResult::Error) << args.back() << message;
        if (c.runs) {
            EXPECT_EQ(options.statementRollback, c.on) << args.back();
        } else {
            // A refused command line must also come with a message.
            EXPECT_FALSE(message.empty());
        }
    }
}

}  // namespace
}  // namespace vtest
