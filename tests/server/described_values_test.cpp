// What vordad on SQLite describes for columns and expressions and the
// values it sends for them: SQLite's floating values are 8-byte doubles
// whatever the declaration, and a CHAR(n) value is blank-padded to n
// characters, as a SQL engine that enforces CHAR would send it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/fixture.h"

namespace vtest {
namespace {

std::string DoubleBytes(double v) {
    std::string b(8, '\0');
    memcpy(&b[0], &v, 8);  // the wire's doubles are little-endian, as this machine is
    return b;
}

std::string Text(const std::string& s) { return s + '\0'; }

struct DescribedCase {
    const char* declared;  // the column's declaration; empty: the select is an expression
    const char* stored;    // the literal inserted, or the expression selected
    int sqlType;
    uint32_t length, precision;
    int16_t scale;
    std::string bytes;  // the value's wire form
};

// clang-format off
const DescribedCase kCases[] = {
    {"REAL", "4.8", 8, 8, 15, 0, DoubleBytes(4.8)},
    {"REAL", "123456789.123", 8, 8, 15, 0, DoubleBytes(123456789.123)},
    {"FLOAT", "0.1", 8, 8, 15, 0, DoubleBytes(0.1)},
    {"DOUBLE", "-2.5e300", 8, 8, 15, 0, DoubleBytes(-2.5e300)},
    {"FLOAT4", "4.8", 8, 8, 15, 0, DoubleBytes(4.8)},
    {"", "4.8", 8, 8, 15, 0, DoubleBytes(4.8)},
    {"CHAR(20)", "'one'", 1, 20, 20, 0, Text("one" + std::string(17, ' '))},
    {"CHAR(4)", "''", 1, 4, 4, 0, Text("    ")},
    // Characters, not bytes: two-byte and four-byte UTF-8.
    {"CHAR(5)", "'h\xC3\xA9'", 1, 5, 5, 0, Text("h\xC3\xA9   ")},
    {"NCHAR(3)", "'\xF0\x9F\x98\x80'", 1, 3, 3, 0, Text("\xF0\x9F\x98\x80  ")},
    // SQLite keeps longer texts: they go as they are.
    {"CHAR(3)", "'toolong'", 1, 3, 3, 0, Text("toolong")},
    {"CHAR", "'ab'", 1, 1, 1, 0, Text("ab")},
    {"CHAR(2)", "X'0001'", 1, 2, 2, 0, Text(std::string("\0\x01", 2))},
    {"VARCHAR(20)", "'one'", 12, 20, 20, 0, Text("one")},
    // Beyond what a padded value may take, a CHAR is a long text.
    {"CHAR(100000)", "'x'", -1, 65535, 65535, 0, Text("x")},
};
// clang-format on

class DescribedValues : public ServerFixture {
protected:
    // Prepares, describes and runs sql; its one column's description and
    // its first row's value.
    void Select(const std::string& sql, vordo::ColumnDescription& column, std::string& value, bool& isNull) {
        uint32_t id = client_.AllocStatement();
        vordo::PrepareRequest prepare;
        prepare.statementId()->value = id;
        SetText(prepare.statement()->value, sql);
        ASSERT_EQ(client_.Exchange(prepare), 0) << sql << ": " << client_.Error(id).text;
        vordo::ColumnDescriptionList& list = prepare.resultSetDescription()->List();
        ASSERT_EQ(list.Count(), 1u);
        ASSERT_TRUE(column.CopyFrom(*list.First()));
        vordo::ExecuteRequest run;
        run.statementId()->value = id;
        ASSERT_EQ(client_.Exchange(run), 0) << client_.Error(id).text;
        vordo::FetchRequest fetch;
        fetch.statementId()->value = id;
        fetch.columnNumberVector()->SetCount(1);
        fetch.columnNumberVector()->SetAt(1, 0);
        ASSERT_EQ(client_.Exchange(fetch), 0) << client_.Error(id).text;
        vordo::FetchDataElement* d = fetch.fetchDataSet()->List().Head();
        ASSERT_NE(d, nullptr);
        value.assign(reinterpret_cast<const char*>(d->Data()), d->Length());
        isNull = d->IsNull();
        ASSERT_EQ(client_.FreeStatement(id, 1), 0);
    }
};

TEST_F(DescribedValues, ColumnsAndExpressionsAreDescribedAndSentAsTheirValues) {
    int table = 0;
    for (const DescribedCase& c : kCases) {
        SCOPED_TRACE(std::string(c.declared) + " " + c.stored);
        std::string sql = std::string("SELECT ") + c.stored;
        if (*c.declared) {
            std::string name = "t" + std::to_string(++table);
            Exec("CREATE TABLE " + name + " (v " + c.declared + ")");
            Exec("INSERT INTO " + name + " VALUES (" + c.stored + ")");
            sql = "SELECT v FROM " + name;
        }
        vordo::ColumnDescription column;
        std::string value;
        bool isNull = true;
        ASSERT_NO_FATAL_FAILURE(Select(sql, column, value, isNull));
        EXPECT_EQ(column.sqlType, c.sqlType);
        EXPECT_EQ(column.length, c.length);
        EXPECT_EQ(column.precision, c.precision);
        EXPECT_EQ(column.scale, c.scale);
        EXPECT_FALSE(isNull);
        EXPECT_EQ(ToHex(value), ToHex(c.bytes));
    }
}

TEST_F(DescribedValues, PaddingFollowsTheDeclarationThroughViewsAndChanges) {
    Exec("CREATE TABLE codes (c CHAR(6), n INTEGER)");
    Exec("INSERT INTO codes VALUES ('ab', 1), (NULL, 2)");
    Exec("CREATE VIEW code_view AS SELECT c FROM codes ORDER BY n");
    vordo::ColumnDescription column;
    std::string value;
    bool isNull = false;
    ASSERT_NO_FATAL_FAILURE(Select("SELECT c FROM code_view", column, value, isNull));
    EXPECT_EQ(value, Text("ab    "));
    ASSERT_NO_FATAL_FAILURE(Select("SELECT c FROM codes WHERE n = 2", column, value, isNull));
    EXPECT_TRUE(isNull) << "NULL stays NULL";
    // The same text again after the table changed under the kept statement.
    ASSERT_NO_FATAL_FAILURE(Select("SELECT c FROM codes WHERE n = 1", column, value, isNull));
    EXPECT_EQ(value, Text("ab    "));
    Exec("DROP VIEW code_view");
    Exec("DROP TABLE codes");
    Exec("CREATE TABLE codes (c CHAR(3), n INTEGER)");
    Exec("INSERT INTO codes VALUES ('ab', 1)");
    ASSERT_NO_FATAL_FAILURE(Select("SELECT c FROM codes WHERE n = 1", column, value, isNull));
    EXPECT_EQ(column.length, 3u);
    EXPECT_EQ(value, Text("ab "));
}

}  // namespace
}  // namespace vtest
