// The demo database: loaded by --init, and every value of every table
// goes out in the form its column is described with.
#include <gtest/gtest.h>

#include <string>

#include "client/fixture.h"

namespace vtest {
namespace {

// Starts a server on the demo script and reads it as a client would. For each table it runs a
// SELECT, takes the column count from the description and fetches row by row until the server
// reports the end, so a value that cannot be encoded as its column fails the fetch. The second
// test checks that the script's foreign keys are in force.
class Sample : public ServerFixture {
protected:
    std::vector<std::string> ExtraArgs() override {
        return {"--init", std::string(VORDO_SOURCE_DIR) + "/packaging/sample.sql"};
    }
};

TEST_F(Sample, EveryValueOfEveryTableIsServed) {
    struct Table {
        const char* name;
        unsigned rows;
    };
    // The counts are those of the script and have to change with it.
    for (const Table& t : {Table{"departments", 3}, Table{"employees", 5}, Table{"products", 4}, Table{"orders", 3},
                           Table{"order_lines", 5}}) {
        uint32_t id = client_.AllocStatement();
        vordo::ExecDirectRequest run;
        run.statementId()->value = id;
        SetText(run.statement()->value, std::string("SELECT * FROM ") + t.name);
        ASSERT_EQ(client_.Exchange(run), 0) << t.name;
        uint16_t columns = static_cast<uint16_t>(run.resultSetDescription()->List().Count());
        ASSERT_GT(columns, 0);
        unsigned rows = 0;
        while (true) {
            vordo::FetchRequest fetch;
            fetch.statementId()->value = id;
            fetch.columnNumberVector()->SetCount(columns);
            // Columns are numbered from 1, but positions in the vector start at 0.
            for (uint16_t c = 0; c < columns; ++c)
                fetch.columnNumberVector()->SetAt(static_cast<uint16_t>(c + 1), c);
            int rc = client_.Exchange(fetch);
            // 100 is ODBC's code for no more data, not an error.
            if (rc == 100)
                break;
            ASSERT_EQ(rc, 0) << t.name << " row " << rows + 1 << ": " << client_.Error(id).text;
            EXPECT_EQ(fetch.fetchDataSet()->List().Count(), columns);
            ++rows;
        }
        EXPECT_EQ(rows, t.rows) << t.name;
    }
}

TEST_F(Sample, ForeignKeysAreEnforced) {
    uint32_t id = client_.AllocStatement();
    // No department has the number 42, so the insert has to fail.
    EXPECT_EQ(client_.ExecDirect(id,
                                 "INSERT INTO employees (id, department, name, hired) VALUES (99, 42, 'x', "
                                 "'2024-01-01')"),
              -1);
    EXPECT_EQ(client_.Error(id).sqlstate, "23000");
}

}  // namespace
}  // namespace vtest
