// Texts of several statements on a real vordad whose client took
// more-results: every statement runs in order, each result (rows or a
// count) in turn through the next-result request, the first failure stops
// the rest, and the ';' inside literals, names, comments and bodies is no
// end. Without the extension the engine refuses such a text, as before.
// Also run with vordad on PostgreSQL (the postgres label).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"
#include "wire/reply_trailer.h"

namespace vtest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// One result of a text as the client reads it.
struct Result {
    int rc = 0;
    std::vector<std::string> names;
    std::vector<int> types;
    Rows rows;
    int32_t count = -1;
    uint32_t left = 0;
};

class MultiStatement : public ServerFixture {
protected:
    void SetUp() override {
        server_ = VordadProcess::OnDatabase(dir_.File("multi.db"));
        ASSERT_TRUE(server_->Started()) << "vordad did not start: " << server_->LogText();
        ASSERT_TRUE(client_.Start(server_->Port()));
        Take(client_);
        Exec("CREATE TABLE t (a INTEGER)");
        id_ = client_.AllocStatement();
    }

    static void Take(TestClient& client) {
        vordo::MoreResultsRequest take;
        take.statementId()->value = 0;
        ASSERT_EQ(client.Exchange(take), 0);
        EXPECT_EQ(take.resultsLeft()->value, 0u);
        client.SetReplyTrailer(vordo::kTrailerResultsLeft);
    }

    static Result Read(TestClient& client, vordo::CQMessage& request, uint32_t id) {
        Result r;
        ResultRows rows = ReadResult(client, request, id);
        r.rc = rows.returnCode;
        r.names = rows.names;
        r.types = rows.types;
        r.rows = rows.rows;
        if (vordo::UInt32Element* left = request.resultsLeft())
            r.left = left->value;
        if (vordo::Int32Element* count = request.numberOfRows())
            r.count = count->value;
        return r;
    }
    Result ExecDirect(const std::string& sql) {
        vordo::ExecDirectRequest m;
        m.statementId()->value = id_;
        SetText(m.statement()->value, sql);
        Result r = Read(client_, m, id_);
        r.count = RowCount();
        return r;
    }
    Result Next() {
        vordo::MoreResultsRequest m;
        m.statementId()->value = id_;
        return Read(client_, m, id_);
    }
    int32_t RowCount() {
        vordo::RowCountRequest m;
        m.statementId()->value = id_;
        EXPECT_EQ(client_.Exchange(m), 0);
        return m.numberOfRows()->value;
    }
    Rows Query(const std::string& sql) {
        uint32_t id = client_.AllocStatement();
        vordo::ExecDirectRequest m;
        m.statementId()->value = id;
        SetText(m.statement()->value, sql);
        ResultRows r = ReadResult(client_, m, id);
        EXPECT_EQ(r.returnCode, 0) << sql << ": " << client_.Error(id).text;
        EXPECT_EQ(client_.FreeStatement(id, 1), 0);
        return r.rows;
    }
    // Every result of the execution and those after it, to the end.
    std::vector<Result> All(Result first) {
        std::vector<Result> all;
        all.push_back(std::move(first));
        while (all.back().rc == 0 && all.back().left > 0)
            all.push_back(Next());
        return all;
    }

    TempDir dir_;
    uint32_t id_ = 0;
};

TEST_F(MultiStatement, EachStatementsResultInTurnThenNoMore) {
    std::vector<Result> all =
        All(ExecDirect("CREATE TABLE u (b INTEGER); INSERT INTO u VALUES (1); "
                       "SELECT b FROM u; SELECT 2"));
    ASSERT_EQ(all.size(), 4u);
    for (const Result& r : all)
        EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(all[0].names.empty()) << "CREATE TABLE has no rows";
    EXPECT_EQ(all[0].left, 3u);
    EXPECT_TRUE(all[1].names.empty());
    EXPECT_EQ(all[1].count, 1) << "the INSERT's count";
    EXPECT_EQ(all[1].left, 2u);
    EXPECT_EQ(all[2].names, std::vector<std::string>{"b"});
    EXPECT_EQ(all[2].rows, (Rows{{"1"}}));
    EXPECT_EQ(all[2].count, -1);
    EXPECT_EQ(all[3].rows, (Rows{{"2"}}));
    EXPECT_EQ(all[3].left, 0u);

    // After the last: no data, with the record the error request reads.
    Result none = Next();
    EXPECT_EQ(none.rc, 100);
    ServerRecord r = client_.Error(id_);
    EXPECT_EQ(r.sqlstate, "02000");
    EXPECT_EQ(r.text, "no more results");

    // A text of one statement: one result, nothing left.
    Result one = ExecDirect("SELECT 7;");
    EXPECT_EQ(one.rows, (Rows{{"7"}}));
    EXPECT_EQ(one.left, 0u);
    EXPECT_EQ(Next().rc, 100);
}

// The first statement that fails stops the text and is its failure, its
// record naming it; what ran before it stays (autocommit).
TEST_F(MultiStatement, AFailingStatementStopsTheRest) {
    Result r = ExecDirect("INSERT INTO t VALUES (10); INSERT INTO no_such_table VALUES (1); INSERT INTO t VALUES (11)");
    EXPECT_EQ(r.rc, -1);
    ServerRecord record = client_.Error(id_);
    EXPECT_NE(record.text.find("(statement 2 of 3 of the text)"), std::string::npos) << record.text;
    EXPECT_EQ(Query("SELECT a FROM t ORDER BY a"), (Rows{{"10"}}));
    // Nothing of the text is left to read.
    EXPECT_EQ(Next().rc, 100);
}

// A ';' inside a literal, a quoted name or a comment ends nothing; a
// trailing ';' and empty statements are nothing.
TEST_F(MultiStatement, SemicolonsThatEndNothing) {
    struct Case {
        const char* text;
        Rows values;  // the first value of each result
    };
    const Case cases[] = {
        {"SELECT 'a;b'; SELECT 'c'';d'", {{"a;b"}, {"c';d"}}},
        {"SELECT 1 AS \"x;y\"; -- a comment; with semicolons\nSELECT 2 /* and; here */; ;; ", {{"1"}, {"2"}}},
        {"/* first; */ SELECT 3;\n-- only a comment at the end;", {{"3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Result> all = All(ExecDirect(c.text));
        Rows values;
        for (const Result& r : all) {
            ASSERT_EQ(r.rc, 0) << client_.Error(id_).text;
            ASSERT_EQ(r.rows.size(), 1u);
            values.push_back({r.rows[0][0]});
        }
        EXPECT_EQ(values, c.values);
    }
}

// Markers and parameters are refused in a text of several statements
// before anything runs; alone they bind as ever.
TEST_F(MultiStatement, MarkersAreRefusedBeforeAnythingRuns) {
    Result r = ExecDirect("INSERT INTO t VALUES (99); SELECT ?");
    EXPECT_EQ(r.rc, -1);
    ServerRecord record = client_.Error(id_);
    EXPECT_EQ(record.sqlstate, "37000");
    EXPECT_NE(record.text.find("the text holds 2 statements"), std::string::npos) << record.text;
    EXPECT_TRUE(Query("SELECT a FROM t").empty());

    // Values sent for a text without markers are refused too.
    vordo::ExecDirectRequest m;
    m.statementId()->value = id_;
    SetText(m.statement()->value, "INSERT INTO t VALUES (98); SELECT 1");
    AddParameter(m, 1, 4, LE32(5));
    EXPECT_EQ(client_.Exchange(m), -1);
    EXPECT_EQ(client_.Error(id_).sqlstate, "37000");
    EXPECT_TRUE(Query("SELECT a FROM t").empty());
}

// A prepared text: the first statement is described at the prepare, the
// others prepared as they run, every execution runs them all again.
TEST_F(MultiStatement, APreparedTextRunsWholeAtEveryExecution) {
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id_;
    SetText(prepare.statement()->value,
            "SELECT CAST(count(*) AS INTEGER) AS n FROM t; INSERT INTO t VALUES (1); SELECT a FROM t");
    ASSERT_EQ(client_.Exchange(prepare), 0) << client_.Error(id_).text;
    ASSERT_EQ(prepare.resultSetDescription()->List().Count(), 1u);
    int type = prepare.resultSetDescription()->List().Head()->sqlType;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        vordo::ExecuteRequest execute;
        execute.statementId()->value = id_;
        execute.parameterDataSetElement()->SetList(nullptr);
        ASSERT_EQ(client_.Exchange(execute), 0) << client_.Error(id_).text;
        EXPECT_EQ(execute.resultsLeft()->value, 2u);
        EXPECT_EQ(FetchRows(client_, id_, {type}), (Rows{{std::to_string(run)}}));
        Result inserted = Next();
        EXPECT_EQ(inserted.count, 1);
        Result rows = Next();
        EXPECT_EQ(rows.rows.size(), size_t(run + 1));
        EXPECT_EQ(rows.left, 0u);
    }
}

// What replaces the statement's text drops its later statements: a
// catalog result run again is only itself; a direct execution run again
// is the whole text, its first result as the execution described it.
TEST_F(MultiStatement, TheLaterStatementsGoWithTheirText) {
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id_;
    SetText(prepare.statement()->value, "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    ASSERT_EQ(client_.Exchange(prepare), 0) << client_.Error(id_).text;
    vordo::TablesRequest tables;
    tables.statementId()->value = id_;
    ASSERT_EQ(client_.Exchange(tables), 0) << client_.Error(id_).text;
    vordo::ExecuteRequest execute;
    execute.statementId()->value = id_;
    execute.parameterDataSetElement()->SetList(nullptr);
    client_.Exchange(execute);
    EXPECT_EQ(execute.resultsLeft()->value, 0u);
    EXPECT_TRUE(Query("SELECT a FROM t").empty());

    Result first = ExecDirect("SELECT 5; SELECT 6");
    ASSERT_EQ(first.rc, 0);
    EXPECT_EQ(Next().rows, (Rows{{"6"}}));
    vordo::ExecuteRequest again;
    again.statementId()->value = id_;
    again.parameterDataSetElement()->SetList(nullptr);
    ASSERT_EQ(client_.Exchange(again), 0) << client_.Error(id_).text;
    EXPECT_EQ(again.resultsLeft()->value, 1u);
    EXPECT_EQ(FetchRows(client_, id_, first.types), (Rows{{"5"}}));
}

// The first result's rows come with a first-block execution; a close drops
// what is left of the text.
TEST_F(MultiStatement, FirstBlockAndCloseDropTheRest) {
    vordo::FirstBlockExecDirectRequest m;
    m.statementId()->value = id_;
    SetText(m.statement()->value, "SELECT 1; SELECT 2; SELECT 3");
    m.parameterDataSetElement()->SetList(nullptr);
    m.blockRows()->value = 16;
    m.blockBytes()->value = 65536;
    ASSERT_EQ(client_.Exchange(m), 0) << client_.Error(id_).text;
    EXPECT_EQ(m.fetchBlock()->Rows(), 1u);
    EXPECT_EQ(m.blockEnd()->value, 100);
    EXPECT_EQ(m.resultsLeft()->value, 2u);
    Result second = Next();
    EXPECT_EQ(second.rows, (Rows{{"2"}}));
    EXPECT_EQ(second.left, 1u);
    ASSERT_EQ(client_.FreeStatement(id_, 0), 0);
    EXPECT_EQ(Next().rc, 100) << "closed: the third result went with it";
}

// Every result before the last is held in vordad's memory, within a bound;
// a text that would pass it fails and leaves nothing held.
TEST_F(MultiStatement, HeldResultsAreBounded) {
    std::string rows = VordadProcess::OnPostgres()
                           ? "SELECT g, repeat('x', 1000) FROM generate_series(1, 20000) g"
                           : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                             "SELECT x, hex(zeroblob(500)) FROM c";
    Result r = ExecDirect(rows + "; SELECT 1");
    EXPECT_EQ(r.rc, -1);
    ServerRecord record = client_.Error(id_);
    EXPECT_EQ(record.sqlstate, "S1000");
    EXPECT_NE(record.text.find("16 MiB"), std::string::npos) << record.text;
    // The last statement streams as one alone does, whatever its size.
    Result last = ExecDirect("SELECT 1; " + rows);
    EXPECT_EQ(last.rc, 0) << client_.Error(id_).text;
    Result big = Next();
    EXPECT_EQ(big.rows.size(), 20000u);
}

// A body whose statements end with ';' is one statement: a SQLite trigger,
// a PostgreSQL function; a DO block's dollar quote.
TEST_F(MultiStatement, BodiesWithSemicolonsAreOneStatement) {
    std::string text =
        VordadProcess::OnPostgres()
            ? "CREATE FUNCTION f() RETURNS integer LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN 1 > 0 THEN 5 END; END; "
              "DO $$BEGIN INSERT INTO t VALUES (6); END$$; "
              "INSERT INTO t SELECT f()"
            : "CREATE TABLE u (b INTEGER); "
              "CREATE TRIGGER tr AFTER INSERT ON u BEGIN INSERT INTO t VALUES (new.b); "
              "UPDATE t SET a = CASE WHEN a > 0 THEN a ELSE 0 END; END; "
              "INSERT INTO u VALUES (5); INSERT INTO u VALUES (6)";
    std::vector<Result> all = All(ExecDirect(text));
    ASSERT_EQ(all.back().rc, 0) << client_.Error(id_).text;
    EXPECT_EQ(all.size(), VordadProcess::OnPostgres() ? 3u : 4u);
    EXPECT_EQ(Query("SELECT a FROM t ORDER BY a"), (Rows{{"5"}, {"6"}}));
}

// A client that did not take more-results gets the engine's refusal, as
// before, and replies without the count of results left.
TEST_F(MultiStatement, WithoutTheExtensionTheTextIsRefusedAsBefore) {
    TestClient plain;
    ASSERT_TRUE(plain.Start(server_->Port()));
    uint32_t id = plain.AllocStatement();
    EXPECT_EQ(plain.ExecDirect(id, "INSERT INTO t VALUES (1); SELECT 2"), -1);
    std::string text = plain.Error(id).text;
    EXPECT_TRUE(text.find("more than one") != std::string::npos ||
                text.find("cannot insert multiple commands") != std::string::npos)
        << text;
    EXPECT_TRUE(Query("SELECT a FROM t").empty());
    vordo::ExecDirectRequest m;
    m.statementId()->value = id;
    SetText(m.statement()->value, "SELECT 1");
    EXPECT_EQ(plain.Exchange(m), 0);
    EXPECT_EQ(m.resultsLeft(), nullptr);
    size_t elements = 0;
    for (vordo::ElementList* list : {&m.replyHeader, &m.replyBody})
        for (vordo::CQElement* e = list->Head(); e; e = vordo::ElementList::NextOf(e))
            elements += e->ElementSize();
    EXPECT_EQ(plain.ReplyElements().size(), elements) << "no element after the description";
    plain.Close();
}

}  // namespace
}  // namespace vtest
