// Connection options and transactions on a real vordad, seen from a
// second session: autocommit, commit and rollback, read-only mode and
// the isolation levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"

namespace vtest {
namespace {

// Changes data in one session and looks at it from another, other_, to tell what is committed from
// what is merely pending. Option sends the connection options and ends transactions, Run executes
// one statement and keeps its error state, and Amounts reads the whole table as one session sees
// it. Each test begins with a single account of 100, written before the second session connects.
class Transactions : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function but does not stop this one.
        if (HasFatalFailure())
            return;
        Exec("CREATE TABLE account (id INTEGER PRIMARY KEY, amount INTEGER)");
        Exec("INSERT INTO account VALUES (1, 100)");
        ASSERT_TRUE(other_.Start(server_->Port()));
    }

    // Fills the one field that belongs to the code and returns the server's return code. With code
    // 44 the value 0 commits and 1 rolls back; a code not listed would go out with its value
    // unset.
    static int Option(TestClient& client, uint16_t code, int32_t value) {
        std::unique_ptr<vordo::CQMessage> m(vordo::CreateMessage(code));
        switch (code) {
        case 26: m->accessMode()->value = value; break;
        case 27: m->autocommitMode()->value = value; break;
        case 38: m->transactionIsolationLevel()->value = value; break;
        case 44: m->transactionType()->value = value; break;
        }
        return client.Exchange(*m);
    }

    // The amounts in id order, as a session sees them.
    static std::vector<std::string> Amounts(TestClient& client) {
        uint32_t id = client.AllocStatement();
        // The cast to text lets the rows be compared as strings. When autocommit is off, this
        // query runs inside the session's open transaction, so it sees that session's own changes.
        EXPECT_EQ(client.ExecDirect(id, "SELECT CAST(amount AS TEXT) FROM account ORDER BY id"), 0);
        std::vector<std::string> amounts;
        for (const auto& row : FetchRows(client, id, {12}))
            amounts.push_back(row[0]);
        client.FreeStatement(id, 1);
        return amounts;
    }

    int Run(TestClient& client, const std::string& sql) {
        uint32_t id = client.AllocStatement();
        int rc = client.ExecDirect(id, sql);
        // The error record belongs to the statement and has to be read before the statement is
        // freed.
        lastState_ = rc ? client.Error(id).sqlstate : "";
        client.FreeStatement(id, 1);
        return rc;
    }

    TestClient other_;
    std::string lastState_;
};

using Strings = std::vector<std::string>;

TEST_F(Transactions, CommitAndRollbackAreSeenFromAnotherSession) {
    ASSERT_EQ(Option(client_, 27, 0), 0);
    ASSERT_EQ(Run(client_, "UPDATE account SET amount = 50 WHERE id = 1"), 0);
    ASSERT_EQ(Run(client_, "INSERT INTO account VALUES (2, 7)"), 0);
    EXPECT_EQ(Amounts(client_), (Strings{"50", "7"}));
    // The writer already sees 50 and 7; the second session keeps the old 100 until the commit
    // below.
    EXPECT_EQ(Amounts(other_), (Strings{"100"}));
    ASSERT_EQ(Option(client_, 44, 0), 0);
    EXPECT_EQ(Amounts(other_), (Strings{"50", "7"}));

    // The next statement opens the next transaction.
    ASSERT_EQ(Run(client_, "DELETE FROM account WHERE id = 2"), 0);
    ASSERT_EQ(Run(client_, "UPDATE account SET amount = 0"), 0);
    EXPECT_EQ(Amounts(client_), (Strings{"0"}));
    ASSERT_EQ(Option(client_, 44, 1), 0);
    // Both the delete and the update are undone, which brings back the state of the last commit
    // and not the 100 of the start.
    EXPECT_EQ(Amounts(client_), (Strings{"50", "7"}));
    EXPECT_EQ(Amounts(other_), (Strings{"50", "7"}));

    // Turning autocommit back on commits what is open.
    ASSERT_EQ(Run(client_, "DELETE FROM account WHERE id = 2"), 0);
    EXPECT_EQ(Amounts(other_), (Strings{"50", "7"}));
    ASSERT_EQ(Option(client_, 27, 1), 0);
    EXPECT_EQ(Amounts(other_), (Strings{"50"}));
}

TEST_F(Transactions, WithAutocommitOnEveryStatementCommitsAndTransactIsANoOp) {
    ASSERT_EQ(Run(client_, "UPDATE account SET amount = 1"), 0);
    EXPECT_EQ(Amounts(other_), (Strings{"1"}));
    // Neither call has a transaction to end, so both succeed and the 1 stays, even after the
    // rollback.
    EXPECT_EQ(Option(client_, 44, 1), 0);
    EXPECT_EQ(Option(client_, 44, 0), 0);
    EXPECT_EQ(Amounts(client_), (Strings{"1"}));
    // A session's disconnect without commit leaves nothing behind.
    ASSERT_EQ(Option(other_, 27, 0), 0);
    ASSERT_EQ(Run(other_, "UPDATE account SET amount = 2"), 0);
    vordo::DisconnectRequest bye;
    ASSERT_EQ(other_.Exchange(bye), 0);
    // The 2 was written in a transaction that was still open at the disconnect, and is rolled
    // back.
    EXPECT_EQ(Amounts(client_), (Strings{"1"}));
}

TEST_F(Transactions, ReadOnlyRefusesChangesAndStillReads) {
    ASSERT_EQ(Option(client_, 26, 1), 0);
    for (const char* sql : {"UPDATE account SET amount = 0", "INSERT INTO account VALUES (3, 3)", "CREATE TABLE x (a)",
                            "DROP TABLE account"}) {
        EXPECT_EQ(Run(client_, sql), -1) << sql;
        EXPECT_EQ(lastState_, "25000") << sql;
    }
    EXPECT_EQ(Amounts(client_), (Strings{"100"}));
    // Prepared while read-write, executed while read-only: refused too.
    uint32_t id = client_.AllocStatement();
    // The statement has to be prepared while changes are allowed, so that the later refusal can
    // come from executing it.
    ASSERT_EQ(Option(client_, 26, 0), 0);
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id;
    SetText(prepare.statement()->value, "UPDATE account SET amount = amount + 1");
    ASSERT_EQ(client_.Exchange(prepare), 0);
    ASSERT_EQ(Option(client_, 26, 1), 0);
    vordo::ExecuteRequest execute;
    execute.statementId()->value = id;
    EXPECT_EQ(client_.Exchange(execute), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "25000");
    // The other session is not read-only; back to read-write, this one writes.
    EXPECT_EQ(Run(other_, "UPDATE account SET amount = 5"), 0);
    ASSERT_EQ(Option(client_, 26, 0), 0);
    vordo::ExecuteRequest again;
    again.statementId()->value = id;
    // The refused statement stays prepared and runs now without a new prepare: the other session's
    // 5 becomes 6.
    EXPECT_EQ(client_.Exchange(again), 0);
    EXPECT_EQ(Amounts(other_), (Strings{"6"}));
}

TEST_F(Transactions, OpenCursorsOutliveCommitAndRollback) {
    // Written before autocommit goes off, so the rollback in the second round cannot take these
    // rows away.
    Exec("INSERT INTO account VALUES (2, 200), (3, 300)");
    ASSERT_EQ(Option(client_, 27, 0), 0);
    for (int type : {0, 1}) {
        uint32_t id = client_.AllocStatement();
        ASSERT_EQ(client_.ExecDirect(id, "SELECT CAST(amount AS TEXT) FROM account ORDER BY id"), 0);
        vordo::FetchRequest first;
        first.statementId()->value = id;
        first.columnNumberVector()->SetCount(1);
        first.columnNumberVector()->SetAt(1, 0);
        // One of three rows is fetched before the transaction ends, which leaves two for the same
        // cursor afterwards.
        ASSERT_EQ(client_.Exchange(first), 0);
        ASSERT_EQ(Run(client_, "UPDATE account SET amount = amount + 1 WHERE id = 1"), 0);
        ASSERT_EQ(Option(client_, 44, type), 0) << client_.Error(0).text;
        EXPECT_EQ(FetchRows(client_, id, {12}).size(), 2u) << "transaction type " << type;
        client_.FreeStatement(id, 1);
    }
    // The first round commits 100 + 1; the second makes it 102 and rolls that back, so 101
    // remains.
    EXPECT_EQ(Amounts(other_), (Strings{"101", "200", "300"}));
}

TEST_F(Transactions, IsolationLevelsAndBadValues) {
    struct Case {
        uint16_t code;
        int32_t value;
        int returnCode;
        const char* sqlstate;
    };
    for (const Case& c : std::vector<Case>{
             {38, 1, 0, ""},
             {38, 2, 0, ""},
             {38, 4, 0, ""},
             {38, 8, 0, ""},  // all served as serializable
             {38, 16, -1, "S1C00"},
             {38, 3, -1, "S1009"},
             {26, 2, -1, "S1009"},
             {27, 2, -1, "S1009"},
             {44, 2, -1, "S1012"},
         }) {
        EXPECT_EQ(Option(client_, c.code, c.value), c.returnCode) << c.code << " = " << c.value;
        // Connection options have no statement, so their record is found under id 0.
        EXPECT_EQ(client_.Error(0).sqlstate, c.sqlstate) << c.code << " = " << c.value;
    }
    // Not inside a transaction.
    ASSERT_EQ(Option(client_, 27, 0), 0);
    ASSERT_EQ(Run(client_, "UPDATE account SET amount = 3"), 0);
    // The update opened a transaction, and the level cannot change until it ends; after the commit
    // the same request succeeds.
    EXPECT_EQ(Option(client_, 38, 8), -1);
    EXPECT_EQ(client_.Error(0).sqlstate, "S1011");
    ASSERT_EQ(Option(client_, 44, 0), 0);
    EXPECT_EQ(Option(client_, 38, 8), 0);
}

}  // namespace
}  // namespace vtest
