// A session runs a text it ran before on the compiled statement it kept:
// what a client sees must not tell the difference. Two cursors on one
// text, schema changes between runs by the session itself and by another,
// refused texts and error records, values and transactions left behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;

// The two ways a text reaches the engine: described before it runs, or
// run at once and described after its first step.
enum class Path { Prepared, Direct };

const char* Name(Path p) { return p == Path::Prepared ? "prepare + execute" : "direct execution"; }

class KeptStatements : public ServerFixture {
protected:
    // Runs sql on a new statement by the path and reads the whole result;
    // the statement is dropped afterwards, which gives its compiled form
    // back to the session.
    static ResultRows Read(TestClient& client, Path path, const std::string& sql, ServerRecord* failure = nullptr) {
        uint32_t id = client.AllocStatement();
        ResultRows result;
        if (path == Path::Direct) {
            vordo::ExecDirectRequest run;
            run.statementId()->value = id;
            SetText(run.statement()->value, sql);
            result = ReadResult(client, run, id);
        } else {
            vordo::PrepareRequest prepare;
            prepare.statementId()->value = id;
            SetText(prepare.statement()->value, sql);
            result = ReadResult(client, prepare, id);  // the description; no rows before Execute
            if (result.returnCode == 0) {
                vordo::ExecuteRequest execute;
                execute.statementId()->value = id;
                result.returnCode = client.Exchange(execute);
                if (result.returnCode == 0)
                    result.rows = FetchRows(client, id, result.types);
            }
        }
        if (failure && result.returnCode != 0)
            *failure = client.Error(id);
        EXPECT_EQ(client.FreeStatement(id, 1), 0);
        return result;
    }

    static void Must(TestClient& client, const std::string& sql) {
        uint32_t id = client.AllocStatement();
        EXPECT_EQ(client.ExecDirect(id, sql), 0) << sql << ": " << client.Error(id).text;
        client.FreeStatement(id, 1);
    }

    static int Option(TestClient& client, uint16_t code, int32_t value) {
        std::unique_ptr<vordo::CQMessage> m(vordo::CreateMessage(code));
        if (code == 27)
            m->autocommitMode()->value = value;
        else
            m->transactionType()->value = value;
        return client.Exchange(*m);
    }

    // One fetched row of the open cursor id, its first column (of the SQL
    // type) as text.
    static std::string Next(TestClient& client, uint32_t id, int sqlType = 4) {
        vordo::FetchRequest fetch;
        fetch.statementId()->value = id;
        fetch.columnNumberVector()->SetCount(1);
        fetch.columnNumberVector()->SetAt(1, 0);
        int rc = client.Exchange(fetch);
        if (rc != 0)
            return "rc " + std::to_string(rc);
        const vordo::FetchDataElement* d = fetch.fetchDataSet()->List().Head();
        return ValueText(sqlType, std::string(reinterpret_cast<const char*>(d->Data()), d->Length()), d->IsNull());
    }
};

TEST_F(KeptStatements, TwoCursorsOnOneTextRunSideBySide) {
    Exec("CREATE TABLE n (v INTEGER)");
    Exec("INSERT INTO n VALUES (1), (2), (3)");
    const std::string sql = "SELECT v FROM n ORDER BY v";
    for (Path path : {Path::Direct, Path::Prepared}) {
        SCOPED_TRACE(Name(path));
        EXPECT_EQ(Read(client_, path, sql).rows.size(), 3u);  // now kept by the session
        uint32_t a = client_.AllocStatement();
        uint32_t b = client_.AllocStatement();
        ASSERT_EQ(client_.ExecDirect(a, sql), 0);
        EXPECT_EQ(Next(client_, a), "1");
        // The second cursor must not take over, nor reset, the first one's
        // compiled statement.
        ASSERT_EQ(client_.ExecDirect(b, sql), 0);
        EXPECT_EQ(Next(client_, b), "1");
        EXPECT_EQ(Next(client_, a), "2");
        EXPECT_EQ(Next(client_, b), "2");
        EXPECT_EQ(Next(client_, b), "3");
        // Both given back, each text kept once: a third cursor starts afresh.
        ASSERT_EQ(client_.FreeStatement(b, 1), 0);
        EXPECT_EQ(Next(client_, a), "3");
        EXPECT_EQ(Next(client_, a), "rc 100");
        ASSERT_EQ(client_.FreeStatement(a, 1), 0);
        EXPECT_EQ(Read(client_, path, sql).Column("v"), (Strings{"1", "2", "3"}));
    }
}

TEST_F(KeptStatements, ManyTextsInTurnKeepTheirOwnResults) {
    // More texts than the session keeps, each run again after the others.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i) {
            std::string sql = "SELECT '" + std::to_string(i) + "' AS k";
            ResultRows r = Read(client_, round % 2 ? Path::Prepared : Path::Direct, sql);
            EXPECT_EQ(r.rows, (std::vector<Strings>{{std::to_string(i)}})) << sql;
            EXPECT_EQ(r.names, Strings{"k"});
        }
    }
}

// The table t changes its columns between two runs of one text; the
// second run describes and reads the new ones.
struct SchemaCase {
    const char* name;
    Path path;
    bool byOtherSession;
};

TEST_F(KeptStatements, ASchemaChangeBetweenTwoRunsIsSeen) {
    TestClient other;
    ASSERT_TRUE(other.Start(server_->Port()));
    const SchemaCase cases[] = {
        {"same session, direct", Path::Direct, false},
        {"same session, prepared", Path::Prepared, false},
        {"other session, direct", Path::Direct, true},
        {"other session, prepared", Path::Prepared, true},
    };
    const std::string sql = "SELECT * FROM t";
    for (const SchemaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Must(client_, "DROP TABLE IF EXISTS t");
        Must(client_, "CREATE TABLE t (a INTEGER, b VARCHAR(10))");
        Must(client_, "INSERT INTO t VALUES (1, 'one')");
        ResultRows before = Read(client_, c.path, sql);
        EXPECT_EQ(before.names, (Strings{"a", "b"}));
        EXPECT_EQ(before.rows, (std::vector<Strings>{{"1", "one"}}));

        TestClient& changer = c.byOtherSession ? other : client_;
        Must(changer, "DROP TABLE t");
        Must(changer, "CREATE TABLE t (x VARCHAR(5) NOT NULL, y SMALLINT, z INTEGER)");
        Must(changer, "INSERT INTO t VALUES ('new', 7, 8)");

        ResultRows after = Read(client_, c.path, sql);
        ASSERT_EQ(after.returnCode, 0);
        EXPECT_EQ(after.names, (Strings{"x", "y", "z"}));
        EXPECT_EQ(after.types, (std::vector<int>{12, 5, 4}));
        EXPECT_EQ(after.nullability, (std::vector<int>{0, 1, 1}));
        EXPECT_EQ(after.rows, (std::vector<Strings>{{"new", "7", "8"}}));
    }
}

// A change inside a transaction that is rolled back, and then a different
// change by another session: each description follows the schema of its
// moment, though the text is the same throughout.
TEST_F(KeptStatements, ARolledBackSchemaChangeIsUndoneInTheDescription) {
    TestClient other;
    ASSERT_TRUE(other.Start(server_->Port()));
    const std::string sql = "SELECT * FROM t";
    Must(client_, "CREATE TABLE t (a INTEGER)");
    EXPECT_EQ(Read(client_, Path::Prepared, sql).names, Strings{"a"});

    ASSERT_EQ(Option(client_, 27, 0), 0);  // autocommit off
    Must(client_, "DROP TABLE t");
    Must(client_, "CREATE TABLE t (p INTEGER, q INTEGER)");
    EXPECT_EQ(Read(client_, Path::Prepared, sql).names, (Strings{"p", "q"}));
    ASSERT_EQ(Option(client_, 44, 1), 0);  // rollback
    ASSERT_EQ(Option(client_, 27, 1), 0);
    EXPECT_EQ(Read(client_, Path::Prepared, sql).names, Strings{"a"});

    Must(other, "DROP TABLE t");
    Must(other, "CREATE TABLE t (r INTEGER, s INTEGER)");
    for (Path path : {Path::Prepared, Path::Direct}) {
        SCOPED_TRACE(Name(path));
        EXPECT_EQ(Read(client_, path, sql).names, (Strings{"r", "s"}));
    }
}

// A column without a declared type is described by the first row of each
// run, though the rest of the description is kept with the statement.
TEST_F(KeptStatements, AnUntypedColumnIsDescribedByEachRunsFirstRow) {
    Exec("CREATE TABLE k (c, d INTEGER)");
    struct Case {
        const char* value;
        int sqlType;
    };
    const Case cases[] = {{"1", -5}, {"'text'", 12}, {"2.5", 8}, {"x'00'", -4}, {"3", -5}};
    for (Path path : {Path::Direct, Path::Prepared}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(path)) + ", " + c.value);
            Exec("DELETE FROM k");
            Exec(std::string("INSERT INTO k VALUES (") + c.value + ", 4)");
            ResultRows r = Read(client_, path, "SELECT c, d FROM k");
            EXPECT_EQ(r.names, (Strings{"c", "d"}));
            EXPECT_EQ(r.types, (std::vector<int>{c.sqlType, 4}));
        }
    }
}

TEST_F(KeptStatements, TextsOfMoreThanOneStatementStayRefused) {
    struct Case {
        const char* sql;
        const char* text;
    };
    const Case cases[] = {
        {"SELECT 1; SELECT 2", "the statement text holds more than one SQL statement"},
        {"SELECT 1; nonsense", "the statement text holds more than one SQL statement"},
        {" -- nothing\n ;", "the statement text holds no SQL statement"},
    };
    // The first statement alone, and with a harmless tail, run and kept.
    for (Path path : {Path::Direct, Path::Prepared}) {
        EXPECT_EQ(Read(client_, path, "SELECT 1").returnCode, 0);
        EXPECT_EQ(Read(client_, path, "SELECT 1; -- done\n").returnCode, 0);
    }
    for (const Case& c : cases) {
        for (Path path : {Path::Direct, Path::Prepared, Path::Direct, Path::Prepared}) {
            SCOPED_TRACE(std::string(c.sql) + ", " + Name(path));
            ServerRecord record;
            EXPECT_EQ(Read(client_, path, c.sql, &record).returnCode, -1);
            EXPECT_EQ(record.sqlstate, "37000");
            EXPECT_EQ(record.text, c.text);
        }
    }
}

// The record of a text whose table went away after it was kept is the
// record a text never run before gets.
TEST_F(KeptStatements, ErrorsOfAKeptTextAreTheErrorsOfAFreshOne) {
    TestClient other;
    ASSERT_TRUE(other.Start(server_->Port()));
    for (Path path : {Path::Direct, Path::Prepared}) {
        for (bool byOther : {false, true}) {
            SCOPED_TRACE(std::string(Name(path)) + (byOther ? ", dropped by another session" : ", dropped here"));
            Must(client_, "CREATE TABLE gone (a INTEGER)");
            ASSERT_EQ(Read(client_, path, "SELECT a FROM gone").returnCode, 0);
            Must(byOther ? other : client_, "DROP TABLE gone");

            ServerRecord kept, fresh;
            EXPECT_EQ(Read(client_, path, "SELECT a FROM gone", &kept).returnCode, -1);
            EXPECT_EQ(Read(client_, path, "SELECT a  FROM gone", &fresh).returnCode, -1);
            EXPECT_EQ(kept.sqlstate, "S0002");
            EXPECT_EQ(kept.sqlstate, fresh.sqlstate);
            EXPECT_EQ(kept.native, fresh.native);
            EXPECT_EQ(kept.text, "no such table: gone");
            EXPECT_EQ(kept.text, fresh.text);
        }
    }
}

// A kept statement holds neither the values bound by its last run nor a
// read transaction, and a described statement peeks at its first row
// without disturbing the run that follows.
TEST_F(KeptStatements, AKeptStatementKeepsNothingOfItsLastRun) {
    uint32_t id = client_.AllocStatement();
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id;
    SetText(prepare.statement()->value, "SELECT ? AS p");
    ASSERT_EQ(client_.Exchange(prepare), 0);
    vordo::ExecuteRequest execute;
    execute.statementId()->value = id;
    AddParameter(execute, 1, 4, LE32(5));
    ASSERT_EQ(client_.Exchange(execute), 0);
    EXPECT_EQ(Next(client_, id, 12), "5");  // a parameter's column is described as VARCHAR
    ASSERT_EQ(client_.FreeStatement(id, 1), 0);
    // No parameter given: NULL, not the 5 of the last run.
    EXPECT_EQ(Read(client_, Path::Direct, "SELECT ? AS p").rows, (std::vector<Strings>{{"NULL"}}));

    // A cursor left half read, then dropped: its statement is kept, reset.
    Exec("CREATE TABLE w (v INTEGER)");
    Exec("INSERT INTO w VALUES (1), (2)");
    uint32_t half = client_.AllocStatement();
    ASSERT_EQ(client_.ExecDirect(half, "SELECT v FROM w"), 0);
    EXPECT_EQ(Next(client_, half), "1");
    ASSERT_EQ(client_.FreeStatement(half, 1), 0);
    // A reader would stop the checkpoint from truncating the log.
    TestClient other;
    ASSERT_TRUE(other.Start(server_->Port()));
    Must(other, "INSERT INTO w VALUES (3)");
    ResultRows zero = Read(other, Path::Direct, "SELECT 0");
    ResultRows checkpoint = Read(other, Path::Direct, "PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_EQ(zero.rows.size(), 1u);
    ASSERT_EQ(checkpoint.rows.size(), 1u);
    EXPECT_EQ(checkpoint.rows[0][0], zero.rows[0][0]) << "busy: a reader held on";

    // Columns without a declared type are described by a peek at the
    // first row, on the statement itself; the execution still starts at
    // the first row, on the first and the kept compiled statement alike.
    for (int run = 0; run < 2; ++run) {
        ResultRows r = Read(client_, Path::Prepared, "SELECT v, v * 2 AS twice, 'x' || v AS word FROM w ORDER BY v");
        EXPECT_EQ(r.types, (std::vector<int>{4, -5, 12})) << "run " << run;
        ASSERT_EQ(r.rows.size(), 3u);
        EXPECT_EQ(r.rows[0][0], "1");
        EXPECT_EQ(r.rows[0][2], "x1");
    }
}

}  // namespace
}  // namespace vtest
