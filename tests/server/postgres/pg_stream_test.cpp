// Rows stream through the backend one at a time; statements that need the
// connection meanwhile take it without losing the streamed rows.
#include <fstream>
#include <string>
#include <vector>

#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;
using vordad::Value;

class PgStream : public PgBackendTest {
protected:
    // Reads rows of (g) until the end; checks they continue from next.
    void ReadOn(vordad::BackendStatement& s, int64_t next, int64_t last) {
        vordad::ServerError error;
        for (; next <= last; ++next) {
            ASSERT_EQ(s.Next(error), Step::Row) << "row " << next << ": " << error.text;
            ASSERT_EQ(s.ColumnValue(0).integer, next);
        }
        EXPECT_EQ(s.Next(error), Step::End);
    }
};

TEST_F(PgStream, AnotherStatementMidStreamLeavesTheRowsIntact) {
    Exec("CREATE TABLE side (k int4)");
    auto big = Prepare("SELECT g FROM generate_series(1, 5000) AS g");
    auto insert = Prepare("INSERT INTO side VALUES (?)");
    auto count = Prepare("SELECT count(*) FROM side");
    ASSERT_TRUE(big && insert && count);
    ASSERT_EQ(Run(*big), "");
    vordad::ServerError error;
    for (int64_t g = 1; g <= 10; ++g) {
        ASSERT_EQ(big->Next(error), Step::Row);
        ASSERT_EQ(big->ColumnValue(0).integer, g);
    }
    ASSERT_EQ(Run(*insert, {{1, Value::Int(42)}}), "");
    ASSERT_EQ(Run(*count), "");
    ASSERT_EQ(count->Next(error), Step::Row);
    EXPECT_EQ(count->ColumnValue(0).integer, 1);
    // The current row stays readable and the cursor goes on where it was.
    EXPECT_EQ(big->ColumnValue(0).integer, 10);
    ReadOn(*big, 11, 5000);
}

TEST_F(PgStream, ClosingMidStreamFreesTheConnection) {
    auto big = Prepare("SELECT g FROM generate_series(1, 20000) AS g");
    ASSERT_TRUE(big);
    vordad::ServerError error;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Run(*big), "");
        ASSERT_EQ(big->Next(error), Step::Row);
        big->Close();
        EXPECT_EQ(big->Next(error), Step::End);
    }
    // Run again after a close, and a statement dropped mid-stream.
    ASSERT_EQ(Run(*big), "");
    ReadOn(*big, 1, 20000);
    auto dropped = Prepare("SELECT g FROM generate_series(1, 1000) AS g");
    ASSERT_EQ(Run(*dropped), "");
    ASSERT_EQ(dropped->Next(error), Step::Row);
    dropped.reset();
    auto after = Prepare("SELECT g FROM generate_series(1, 3) AS g");
    ASSERT_EQ(Run(*after), "");
    ReadOn(*after, 1, 3);
}

TEST_F(PgStream, AFailureMidStreamEndsTheCursorWithItsState) {
    auto failing = Prepare("SELECT 10 / (500 - g) FROM generate_series(1, 1000) AS g");
    ASSERT_TRUE(failing);
    ASSERT_EQ(Run(*failing), "");
    vordad::ServerError error;
    int rows = 0;
    Step step;
    while ((step = failing->Next(error)) == Step::Row)
        ++rows;
    EXPECT_EQ(step, Step::Failed);
    EXPECT_EQ(error.sqlstate, "22012") << error.text;
    EXPECT_LT(rows, 500);
    // The same failure while another statement had taken the rows over.
    ASSERT_EQ(Run(*failing), "");
    ASSERT_EQ(failing->Next(error), Step::Row);
    auto other = Prepare("SELECT 1");
    ASSERT_EQ(Run(*other), "");
    error = vordad::ServerError();
    while ((step = failing->Next(error)) == Step::Row) {
    }
    EXPECT_EQ(step, Step::Failed);
    EXPECT_EQ(error.sqlstate, "22012") << error.text;
}

// The process's peak resident memory so far, in KiB.
long PeakKb() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        long kb = 0;
        if (key == "VmHWM:" && status >> kb)
            return kb;
    }
    return -1;
}

// The process's peak resident memory from now on: the peak so far is
// reset to what it holds now.
long ResetPeakKb() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return PeakKb();
}

TEST_F(PgStream, ABigResultSetAsideForAnotherStatementStaysOutOfMemory) {
    // About 50 MB: far more than the rows kept in memory.
    auto big = Prepare("SELECT g, repeat('z', 500) FROM generate_series(1, 100000) AS g");
    auto other = Prepare("SELECT 7");
    ASSERT_TRUE(big && other);
    long before = ResetPeakKb();
    ASSERT_EQ(Run(*big), "");
    vordad::ServerError error;
    ASSERT_EQ(big->Next(error), Step::Row);
    ASSERT_EQ(Run(*other), "");  // takes the connection: the rows are set aside
    ASSERT_EQ(other->Next(error), Step::Row);
    EXPECT_EQ(other->ColumnValue(0).integer, 7);
    EXPECT_EQ(big->ColumnValue(0).integer, 1);
    vordad::Value value;
    for (int64_t g = 2; g <= 100000; ++g) {
        ASSERT_EQ(big->Next(error), Step::Row) << g << ": " << error.text;
        ASSERT_EQ(big->ColumnValue(0).integer, g);
        big->ReadColumn(1, value);
        ASSERT_EQ(value.bytes, std::string(500, 'z'));
    }
    EXPECT_EQ(big->Next(error), Step::End) << error.text;
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine holds freed memory back
    EXPECT_LT(PeakKb() - before, 16 * 1024) << "the rows set aside went to a file";
#else
    (void)before;
#endif
}

TEST_F(PgStream, ABigResultPassesInBoundedMemory) {
    // About 60 MB of text: the four column types of a typical report.
    auto big = Prepare(
        "SELECT g::int4, ('name ' || g || repeat('x', 20))::varchar(40), (g * 1.25)::numeric(12,2),"
        " timestamp '2024-01-01' + g * interval '1 second', repeat('y', 500)"
        " FROM generate_series(1, 100000) AS g");
    ASSERT_TRUE(big);
    long before = ResetPeakKb();
    ASSERT_GT(before, 0);
    ASSERT_EQ(Run(*big), "");
    vordad::ServerError error;
    vordad::Value value;
    int64_t rows = 0;
    while (big->Next(error) == Step::Row) {
        ++rows;
        for (unsigned c = 0; c < 5; ++c)
            big->ReadColumn(c, value);
        ASSERT_EQ(value.bytes.size(), 500u);
    }
    EXPECT_EQ(rows, 100000);
    EXPECT_TRUE(error.Empty()) << error.text;
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine holds freed memory back
    EXPECT_LT(PeakKb() - before, 8 * 1024) << "the rows went through one at a time";
#else
    (void)before;
#endif
}

}  // namespace
}  // namespace vtest
