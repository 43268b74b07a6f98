// The batch execute request on a real vordad: every set runs as its own
// execute request would, in order, each committed on its own in
// autocommit; the first failing set ends the batch with its record, and
// the sets after it never run. Also run with vordad on PostgreSQL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"

namespace vtest {
namespace {

struct Batch {
    int rc = 0;
    std::vector<int32_t> counts;
    int end = 0;
    std::string state;
    std::string text;
};

class BatchExecute : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Exec("CREATE TABLE be (n INTEGER PRIMARY KEY, name VARCHAR(20))");
        ASSERT_TRUE(other_.Start(server_->Port()));
    }
    void TearDown() override {
        other_.Close();
        ServerFixture::TearDown();
    }

    uint32_t Prepare(const std::string& sql) {
        uint32_t id = client_.AllocStatement();
        vordo::PrepareRequest prepare;
        prepare.statementId()->value = id;
        SetText(prepare.statement()->value, sql);
        EXPECT_EQ(client_.Exchange(prepare), 0) << client_.Error(id).text;
        return id;
    }

    // One set per row of values: each value a parameter, an INTEGER when
    // it is a number, else a VARCHAR.
    Batch Run(uint32_t id, const std::vector<std::vector<std::string>>& sets) {
        vordo::BatchExecuteRequest m;
        m.statementId()->value = id;
        for (const auto& values : sets) {
            vordo::ParameterDataSetElement set;
            for (size_t i = 0; i < values.size(); ++i) {
                bool number = values[i].find_first_not_of("0123456789") == std::string::npos;
                set.List().Append(Parameter(static_cast<uint16_t>(i + 1), number ? 4 : 12,
                                            number ? LE32(static_cast<uint32_t>(std::stoul(values[i]))) : values[i]));
            }
            EXPECT_TRUE(m.parameterSets()->AppendSet(set));
        }
        Batch b;
        b.rc = client_.Exchange(m);
        for (uint32_t i = 0; i < m.rowCounts()->Count(); ++i)
            b.counts.push_back(m.rowCounts()->At(i));
        b.end = m.batchEnd()->value;
        b.state = Text(m.sqlstate()->value);
        b.text = Text(m.errorText()->value);
        return b;
    }

    int32_t RowCount(uint32_t id) {
        vordo::RowCountRequest count;
        count.statementId()->value = id;
        EXPECT_EQ(client_.Exchange(count), 0);
        return count.numberOfRows()->value;
    }

    // The names in n order, as another session sees them.
    std::vector<std::string> Names() {
        uint32_t id = other_.AllocStatement();
        EXPECT_EQ(other_.ExecDirect(id, "SELECT name FROM be ORDER BY n"), 0);
        std::vector<std::string> names;
        for (const auto& row : FetchRows(other_, id, {12}))
            names.push_back(row[0]);
        other_.FreeStatement(id, 1);
        return names;
    }

    TestClient other_;
};

TEST_F(BatchExecute, EverySetRunsInOrderWithItsRowCount) {
    uint32_t insert = Prepare("INSERT INTO be VALUES (?, ?)");
    Batch b = Run(insert, {{"1", "one"}, {"2", "two"}, {"3", "three"}, {"4", "four"}});
    ASSERT_EQ(b.rc, 0) << client_.Error(insert).text;
    EXPECT_EQ(b.counts, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(b.end, 0);
    EXPECT_EQ(b.state, "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two", "three", "four"})) << "each set committed";

    uint32_t update = Prepare("UPDATE be SET name = ? WHERE n >= ?");
    b = Run(update, {{"x", "3"}, {"y", "9"}, {"z", "4"}});
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.counts, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(RowCount(update), 1) << "the statement's count is the last set's, as after one request per set";
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two", "x", "z"}));

    b = Run(update, {});
    EXPECT_EQ(b.rc, 0);
    EXPECT_TRUE(b.counts.empty());
    EXPECT_EQ(b.end, 0);
}

TEST_F(BatchExecute, AFailingSetEndsTheBatchWithItsRecord) {
    Exec("INSERT INTO be VALUES (2, 'taken')");
    uint32_t insert = Prepare("INSERT INTO be VALUES (?, ?)");
    // The record one execute request of the failing set gives.
    vordo::ExecuteRequest alone;
    alone.statementId()->value = insert;
    AddParameter(alone, 1, 4, LE32(2));
    AddParameter(alone, 2, 12, "again");
    ASSERT_EQ(client_.Exchange(alone), -1);
    ServerRecord expected = client_.Error(insert);

    Batch b = Run(insert, {{"1", "one"}, {"2", "again"}, {"3", "three"}});
    ASSERT_EQ(b.rc, 0) << "the request was taken; its second set failed";
    EXPECT_EQ(b.counts, (std::vector<int32_t>{1}));
    EXPECT_EQ(b.end, -1);
    EXPECT_EQ(b.state, expected.sqlstate);
    EXPECT_EQ(b.text, expected.text);
    EXPECT_EQ(client_.Error(insert).sqlstate, "") << "the record came in the reply, not left for the error request";
    EXPECT_EQ(Names(), (std::vector<std::string>{"one", "taken"})) << "the first set stays, the third never ran";

    // A set whose values the statement cannot take fails at its index too.
    b = Run(insert, {{"5", "five"}, {"6", "six", "7"}});
    EXPECT_EQ(b.counts, (std::vector<int32_t>{1}));
    EXPECT_EQ(b.end, -1);
    EXPECT_EQ(b.state, "07001");
}

TEST_F(BatchExecute, RequestsTheServerRefusesHaveTheirRecord) {
    Batch b = Run(4242, {{"1", "one"}});
    EXPECT_EQ(b.rc, -1);
    EXPECT_TRUE(b.counts.empty());
    EXPECT_FALSE(client_.Error(4242).sqlstate.empty());

    uint32_t unprepared = client_.AllocStatement();
    b = Run(unprepared, {{"1", "one"}});
    EXPECT_EQ(b.rc, -1);
    EXPECT_EQ(client_.Error(unprepared).sqlstate, "S1010");
    EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace vtest
