// The block fetch request on a real vordad: the same rows and values as the
// one-row fetch, within the client's byte budget and never a split row,
// the statement's limits applied, the end and a failure at their row.
// Also run with vordad on PostgreSQL (the postgres label).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/fixture.h"

namespace vtest {
namespace {

using Row = std::vector<std::string>;  // values, "<null>" for NULL

// What one reply said, in two layers: rc is the return code of the exchange, end is how the block
// finished. In these tests end is 0 while the cursor can go on, 100 at the end of the rows and -1
// when the engine failed on the way. A request can thus be taken, rc 0, and still carry end -1
// with its state and text.
struct Block {
    int rc = 0;
    std::vector<Row> rows;
    uint32_t bytes = 0;
    int end = 0;
    std::string state;
    std::string text;
};

// The variable counts as set even when its value is empty, since the test is for a null pointer.
// The tests that make a row fail while it is fetched skip themselves on this.
bool OnPostgres() { return getenv("VORDO_TEST_POSTGRES") != nullptr; }

// Fixture with a table of 50 rows, made anew for each test, so a test may insert into it without
// touching the others. Fetch and Read turn replies into Block values, and OneByOne gives the rows
// of the one-row fetch to compare them with.
class BlockFetch : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Exec("CREATE TABLE bf (id INTEGER, name VARCHAR(40), note VARCHAR(4000))");
        // Rows of every fifth id carry a note of 1000 bytes.
        std::string values;
        // Builds one INSERT of 50 rows: the first begins "(1, 'name 1', NULL)", the fifth is (5,
        // 'name 5', 'fff...'). The mix of short rows and ten long ones makes the size of a block
        // depend on where it starts.
        for (int i = 1; i <= 50; ++i) {
            values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'name " + std::to_string(i) + "', ";
            // The letter follows the id: 5 gives 'a' + 5, an 'f', and 30 gives 'a' + 4, an 'e', as
            // the remainder by 26 wraps. The maximum length test below counts on the 'f' of row 5.
            values += i % 5 == 0 ? "'" + std::string(1000, static_cast<char>('a' + i % 26)) + "'" : "NULL";
            values += ")";
        }
        Exec("INSERT INTO bf VALUES " + values);
    }

    // Opens a cursor on a new statement and returns its id. The default text sorts by id, so two
    // cursors give their rows in the same order and can be compared row by row.
    uint32_t Select(const std::string& sql = "SELECT id, name, note FROM bf ORDER BY id") {
        uint32_t id = client_.AllocStatement();
        EXPECT_EQ(client_.ExecDirect(id, sql), 0) << client_.Error(id).text;
        return id;
    }

    // Copies a row into strings. Failed() is asked before IsNull() and the data, so a value that
    // came as an error record shows as "<failed>". The length is taken as sent, so a text keeps
    // its closing NUL: 'name 4' becomes seven bytes.
    static Row Values(vordo::FetchDataSetElement& set) {
        Row row;
        for (auto* d = set.List().Head(); d; d = vordo::FetchDataList::NextOf(d))
            row.push_back(d->Failed()   ? "<failed>"
                          : d->IsNull() ? "<null>"
                                        : std::string(reinterpret_cast<const char*>(d->Data()), d->Length()));
        return row;
    }

    // Sends one block fetch and reads its reply. Columns are numbered from 1 while the places in
    // the vector count from 0; the default names all three columns of the table.
    Block Fetch(uint32_t id, uint32_t rows, uint32_t budget, std::vector<uint16_t> columns = {1, 2, 3}) {
        vordo::BlockFetchRequest m;
        m.statementId()->value = id;
        m.columnNumberVector()->SetCount(static_cast<uint16_t>(columns.size()));
        // SetAt takes the column number first and its place second, so {3, 2, 3} is sent in just
        // that order, repeats included.
        for (size_t i = 0; i < columns.size(); ++i)
            m.columnNumberVector()->SetAt(columns[i], static_cast<uint16_t>(i));
        m.blockRows()->value = rows;
        m.blockBytes()->value = budget;
        int rc = client_.Exchange(m);
        return Read(m, rc);
    }

    // The block of a reply that carries one.
    static Block Read(vordo::CQMessage& m, int rc) {
        // Shared by the block fetch and the executions that bring a first block, as it needs no
        // more than the fields their replies have in common. It does not look at rc, so a refused
        // request gives whatever the untouched fields hold.
        Block b;
        b.rc = rc;
        b.bytes = m.fetchBlock()->Bytes();
        vordo::FetchDataSetElement set;
        int status = 0;
        // The same set is handed to NextRow on every turn, so Values has to copy a row out before
        // the next one is read.
        while (m.fetchBlock()->NextRow(set, status))
            b.rows.push_back(Values(set));
        b.end = m.blockEnd()->value;
        b.state = Text(m.sqlstate()->value);
        b.text = Text(m.errorText()->value);
        return b;
    }

    // Every row by the one-row fetch.
    std::vector<Row> OneByOne(uint32_t id) {
        // Return codes other than 0 all stop the loop, so a failure looks like the end and merely
        // shortens the list. The first test therefore asserts 50 rows before it takes the list as
        // its measure.
        std::vector<Row> rows;
        for (;;) {
            vordo::FetchRequest f;
            f.statementId()->value = id;
            f.columnNumberVector()->SetCount(3);
            for (uint16_t c = 0; c < 3; ++c)
                f.columnNumberVector()->SetAt(static_cast<uint16_t>(c + 1), c);
            if (client_.Exchange(f) != 0)
                return rows;
            rows.push_back(Values(*f.fetchDataSet()));
        }
    }
};

TEST_F(BlockFetch, TheSameRowsAsOneByOneWithinTheBudget) {
    // The list is read through the older request first, so that the block fetch is held to its
    // values and not to constants of the test.
    std::vector<Row> expected = OneByOne(Select());
    ASSERT_EQ(expected.size(), 50u);
    struct Case {
        uint32_t rows;
        // The pairs stress different limits: 16 rows stop a block before a budget of 1 MiB does,
        // 1000 rows are more than the table has, a budget of 1 byte is less than a row needs, so
        // the rows come singly, and zeros for both must still make progress.
        uint32_t budget;
    } cases[] = {{16, 1 << 20}, {1000, 1 << 20}, {7, 2500}, {50, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.rows) + ", budget " + std::to_string(c.budget));
        uint32_t id = Select();
        std::vector<Row> got;
        Block b;
        do {
            // The last rows and the end may share a block, or the end may come alone. So the rows
            // are appended before end is looked at, and the loop runs at least once.
            b = Fetch(id, c.rows, c.budget);
            ASSERT_EQ(b.rc, 0) << client_.Error(id).text;
            // A row limit of 0 is held to mean one row.
            ASSERT_LE(b.rows.size(), c.rows ? c.rows : 1);
            // Without this rule the loop might never finish: an empty block with end 0 would be
            // asked for again and again.
            ASSERT_GE(b.rows.size() + (b.end ? 1 : 0), 1u) << "a block holds a row or the end";
            if (b.rows.size() > 1) {
                EXPECT_LE(b.bytes, c.budget) << "only a lone row exceeds the budget";
            }
            got.insert(got.end(), b.rows.begin(), b.rows.end());
        } while (b.end == 0);
        EXPECT_EQ(b.end, 100);
        EXPECT_EQ(b.state, "02000");
        EXPECT_EQ(got, expected) << "no row lost or repeated at a budget's edge";
        // After the end, as with the one-row fetch: the end again.
        Block again = Fetch(id, c.rows, c.budget);
        EXPECT_EQ(again.rc, 0);
        EXPECT_TRUE(again.rows.empty());
        EXPECT_EQ(again.end, 100);
        // The tests free with 1 when they are done with a statement, and with 0 when the same id
        // is to run again.
        ASSERT_EQ(client_.FreeStatement(id, 1), 0);
    }
}

TEST_F(BlockFetch, MaxRowsMaxLengthAndTheColumnsNamed) {
    uint32_t id = client_.AllocStatement();
    // Both limits are set on the statement before it runs, and the execution then has to obey them
    // in the block fetch too.
    vordo::MaxRowsRequest maxRows;
    maxRows.statementId()->value = id;
    maxRows.maxRows()->value = 12;
    ASSERT_EQ(client_.Exchange(maxRows), 0);
    vordo::MaxLengthRequest maxLength;
    maxLength.statementId()->value = id;
    maxLength.maxLength()->value = 5;
    ASSERT_EQ(client_.Exchange(maxLength), 0);
    ASSERT_EQ(client_.ExecDirect(id, "SELECT id, name, note FROM bf ORDER BY id"), 0);
    // Column 3 is asked for twice and before column 2, yet a row comes back as two values, name
    // and then note.
    Block b = Fetch(id, 100, 1 << 20, {3, 2, 3});
    ASSERT_EQ(b.rc, 0);
    // The limit of 12 looks like the end of the result: the twelve rows come with end 100 in one
    // block, though the query has 50.
    ASSERT_EQ(b.rows.size(), 12u);
    EXPECT_EQ(b.end, 100);
    // 'name 1' cut to five characters is "name " with its blank, and the closing NUL makes six
    // bytes. The length is given to std::string because a literal alone would stop at the NUL.
    EXPECT_EQ(b.rows[0], (Row{std::string("name \0", 6), "<null>"}))
        << "columns sorted, once each, cut to the maximum length";
    EXPECT_EQ(b.rows[4], (Row{std::string("name \0", 6), std::string("fffff\0", 6)}));

    // The row number follows the rows the blocks took.
    ASSERT_EQ(client_.FreeStatement(id, 0), 0);
    ASSERT_EQ(client_.ExecDirect(id, "SELECT id, name, note FROM bf ORDER BY id"), 0);
    // Three rows taken in one request must move the row number to 3; counting requests instead of
    // rows would give 1.
    ASSERT_EQ(Fetch(id, 3, 1 << 20).rows.size(), 3u);
    vordo::RowNumberRequest number;
    number.statementId()->value = id;
    ASSERT_EQ(client_.Exchange(number), 0);
    EXPECT_EQ(number.rowNumber()->value, 3u);
}

// Refused requests have rc -1 and leave their record for the error request, unlike a failure at a
// row, where rc is 0 and the block brings the record itself.
TEST_F(BlockFetch, RequestsTheServerRefusesHaveTheirRecord) {
    uint32_t id = client_.AllocStatement();
    struct Case {
        uint32_t statement;
        std::vector<uint16_t> columns;
        const char* state;
    } cases[] = {{id, {1}, "24000"}, {9999, {1}, "S1000"}};
    for (const Case& c : cases) {
        Block b = Fetch(c.statement, 10, 1000, c.columns);
        EXPECT_EQ(b.rc, -1);
        EXPECT_EQ(client_.Error(c.statement).sqlstate, c.state);
    }
    id = Select();
    // Column 1 exists, but the result has three columns, so naming column 4 refuses the whole
    // request.
    Block b = Fetch(id, 10, 1000, {1, 4});
    EXPECT_EQ(b.rc, -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "S1002");
}

// The engine fails at row 4 (name 4 is no JSON; no sort, which would
// compute every row first): the block ends there.
TEST_F(BlockFetch, AFailureEndsTheBlockAtItsRow) {
    if (OnPostgres())
        GTEST_SKIP() << "PostgreSQL fails such a query at its execution";
    uint32_t id = Select("SELECT id, CASE WHEN id = 4 THEN json(name) ELSE id END FROM bf");
    Block b = Fetch(id, 100, 1 << 20, {1, 2});
    // The request itself succeeds: rows 1 to 3 were computed before the failure and must reach the
    // client, so the failure shows in end and not in rc.
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.rows.size(), 3u);
    EXPECT_EQ(b.end, -1);
    EXPECT_FALSE(b.state.empty());
    EXPECT_FALSE(b.text.empty());
}

// Row 4's value leaves the range of the column's type: the value travels
// as its record, for the client to raise only where the one-row fetch
// would have failed.
TEST_F(BlockFetch, AValueThatCannotBeSentTravelsAsItsRecord) {
    if (OnPostgres())
        GTEST_SKIP() << "PostgreSQL fails such a query at its execution";
    // For id 4 the subtraction passes the 64-bit minimum, so SQLite goes on in floating point, and
    // abs gives 9223372036854775808, one more than a 64-bit integer holds. An abs of the integer
    // minimum itself would be an error of the engine and end the rows there.
    uint32_t id = Select(
        "SELECT id, CASE WHEN id = 4 THEN abs(-9223372036854775807 - id + 3) ELSE id END, name FROM bf ORDER BY id");
    Block b = Fetch(id, 100, 1 << 20);
    ASSERT_EQ(b.rc, 0);
    // One bad value costs neither its row nor the rows after it: all 50 come, with the plain end.
    ASSERT_EQ(b.rows.size(), 50u);
    EXPECT_EQ(b.end, 100);
    EXPECT_EQ(b.rows[3][1], "<failed>");
    EXPECT_EQ(b.rows[3][2], std::string("name 4\0", 7));
    EXPECT_NE(b.rows[4][1], "<failed>");
}

TEST_F(BlockFetch, LongTextsRunWholeInTheirOwnForm) {
    // The condition holds for all 50 rows. The closing quote and the ORDER BY stand after the
    // 100000 letters, so a text cut short anywhere in them could not run at all.
    std::string text = "SELECT id FROM bf WHERE name <> '" + std::string(100000, 'z') + "' ORDER BY id";
    uint32_t id = client_.AllocStatement();
    vordo::LongExecDirectRequest direct;
    direct.statementId()->value = id;
    ASSERT_TRUE(direct.longStatement()->Set(text.data(), static_cast<uint32_t>(text.size())));
    ASSERT_EQ(client_.Exchange(direct), 0) << client_.Error(id).text;
    EXPECT_EQ(direct.resultSetDescription()->List().Count(), 1u);
    EXPECT_EQ(Fetch(id, 100, 1 << 20, {1}).rows.size(), 50u);
    // Closes the result but keeps the statement, so that the same id can be prepared next.
    ASSERT_EQ(client_.FreeStatement(id, 0), 0);
    vordo::LongPrepareRequest prepare;
    prepare.statementId()->value = id;
    ASSERT_TRUE(prepare.longStatement()->Set(text.data(), static_cast<uint32_t>(text.size())));
    ASSERT_EQ(client_.Exchange(prepare), 0) << client_.Error(id).text;
    // Preparing gives no rows; the long text has to survive on the server until this request runs
    // it.
    vordo::ExecuteRequest execute;
    execute.statementId()->value = id;
    ASSERT_EQ(client_.Exchange(execute), 0) << client_.Error(id).text;
    EXPECT_EQ(Fetch(id, 100, 1 << 20, {1}).rows.size(), 50u);
}

// Executions that carry the first block: the rows and end a block fetch
// right after the execution would have brought, and the row count; at the
// end the server closes the engine's cursor but answers as at the end.
TEST_F(BlockFetch, TheFirstBlockComesWithTheExecution) {
    // Serves all the cases, as the queries that return rows start at id 1: row i of a first block
    // is row i of this list.
    std::vector<Row> expected = OneByOne(Select());
    struct Case {
        const char* sql;
        uint32_t rows;
        uint32_t budget;
        size_t first;  // rows in the first block
        int end;
    } cases[] = {
        {"SELECT id, name, note FROM bf ORDER BY id", 16, 1 << 20, 16, 0},
        {"SELECT id, name, note FROM bf WHERE id <= 2 ORDER BY id", 16, 1 << 20, 2, 100},
        {"SELECT id, name, note FROM bf ORDER BY id", 16, 1, 1, 0},  // a row over the budget comes alone
        {"SELECT id, name, note FROM bf WHERE id > 50", 16, 1 << 20, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql + std::string(", budget ") + std::to_string(c.budget));
        uint32_t id = client_.AllocStatement();
        vordo::FirstBlockExecDirectRequest m;
        m.statementId()->value = id;
        m.statement()->value.SetString(c.sql);
        m.blockRows()->value = c.rows;
        m.blockBytes()->value = c.budget;
        // The exchange is an argument, so it is over before Read looks into m, and Read gets m by
        // reference and sees the filled reply.
        Block b = Read(m, client_.Exchange(m));
        ASSERT_EQ(b.rc, 0) << client_.Error(id).text;
        EXPECT_EQ(m.resultSetDescription()->List().Count(), 3u);
        // A query has no count of changed rows; an INSERT sent the same way reports 1 in the next
        // test.
        EXPECT_EQ(m.numberOfRows()->value, -1);
        ASSERT_EQ(b.rows.size(), c.first);
        EXPECT_EQ(b.end, c.end);
        for (size_t i = 0; i < b.rows.size(); ++i)
            EXPECT_EQ(b.rows[i], expected[i]);
        // The cursor goes on from the block, or answers as at its end.
        Block rest = Fetch(id, 1000, 1 << 20);
        ASSERT_EQ(rest.rc, 0);
        EXPECT_EQ(rest.end, 100);
        EXPECT_EQ(rest.state, "02000");
        // The two parts must make up the table: 16 and 34 rows in the first case, 1 and 49 with
        // the budget of one byte.
        if (c.end == 0) {
            EXPECT_EQ(b.rows.size() + rest.rows.size(), expected.size());
        } else {
            EXPECT_TRUE(rest.rows.empty());
        }
        ASSERT_EQ(client_.FreeStatement(id, 1), 0);
    }
}

TEST_F(BlockFetch, APreparedExecutionWithItsFirstBlockAndItsCount) {
    uint32_t id = client_.AllocStatement();
    // An allocated statement without a prepared text has its own state, S1010; for the id that was
    // never allocated the refusal alone is checked.
    vordo::FirstBlockExecuteRequest unprepared;
    unprepared.statementId()->value = id;
    EXPECT_EQ(client_.Exchange(unprepared), -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "S1010");
    vordo::FirstBlockExecuteRequest unknown;
    unknown.statementId()->value = 999;
    EXPECT_EQ(client_.Exchange(unknown), -1);

    // Both texts are prepared in turn on one statement, the second while the first one's last
    // execution has not been freed.
    for (const char* sql : {"SELECT COUNT(*) FROM bf", "INSERT INTO bf (id) VALUES (51)"}) {
        SCOPED_TRACE(sql);
        vordo::PrepareRequest prepare;
        prepare.statementId()->value = id;
        prepare.statement()->value.SetString(sql);
        ASSERT_EQ(client_.Exchange(prepare), 0) << client_.Error(id).text;
        bool insert = sql[0] == 'I';
        // The second run executes again without freeing the statement. The INSERT may repeat its
        // id 51, since the table has no key.
        for (int run = 0; run < 2; ++run) {
            vordo::FirstBlockExecuteRequest m;
            m.statementId()->value = id;
            m.blockRows()->value = 16;
            m.blockBytes()->value = 1 << 20;
            Block b = Read(m, client_.Exchange(m));
            ASSERT_EQ(b.rc, 0) << client_.Error(id).text;
            if (insert) {
                EXPECT_EQ(m.numberOfRows()->value, 1);
                EXPECT_TRUE(b.rows.empty());
                EXPECT_EQ(b.end, 0) << "no result: no end either";
            } else {
                ASSERT_EQ(b.rows.size(), 1u);
                EXPECT_NE(b.rows[0][0], "<null>");
                EXPECT_EQ(b.end, 100) << "run " << run << ": the earlier cursor was closed first";
            }
        }
    }
}

// The engine fails at the second row (at the first, SQLite fails the
// execution itself): the block ends with the failure, and the statement
// then answers as after it.
TEST_F(BlockFetch, AFailureInTheFirstBlock) {
    if (OnPostgres())
        GTEST_SKIP() << "PostgreSQL fails such a query at its execution";
    uint32_t id = client_.AllocStatement();
    vordo::FirstBlockExecDirectRequest m;
    m.statementId()->value = id;
    m.statement()->value.SetString("SELECT CASE WHEN id = 2 THEN json(name) ELSE id END FROM bf");
    m.blockRows()->value = 16;
    m.blockBytes()->value = 1 << 20;
    // Row 1 is a plain id and arrives; row 2 hands 'name 2' to json(), which is no JSON, so the
    // engine's own message is expected in the text.
    Block b = Read(m, client_.Exchange(m));
    ASSERT_EQ(b.rc, 0) << client_.Error(id).text;
    EXPECT_EQ(b.rows.size(), 1u);
    EXPECT_EQ(b.end, -1);
    EXPECT_NE(b.text.find("JSON"), std::string::npos) << b.text;
    // The failure is told once: the next fetch on the statement answers with the end, not with the
    // failure again.
    EXPECT_EQ(Fetch(id, 16, 1 << 20, {1}).end, 100);
}

}  // namespace
}  // namespace vtest
