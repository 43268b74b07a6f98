// TIMESTAMP on PostgreSQL: the type catalogue's row says microseconds, the
// description follows the column's declared precision, and a parameter
// with microseconds comes back with all of them.
#include <string>
#include <vector>

#include "catalog/type_catalogue.h"
#include "postgres/pg_fixture.h"
#include "values/sql_type_codes.h"

namespace vtest {
namespace {

using vordad::Value;
using Step = vordad::BackendStatement::Step;

// Follows the timestamp type through the catalogue's row, a statement's column description and a
// value stored and read back. One rule ties them together: the precision is the length of the
// text, nineteen characters up to the seconds, then a point and the fraction digits. The second
// test sends one text to a column of default precision and to one of two digits.
class PgTimestamp : public PgBackendTest {};

TEST_F(PgTimestamp, TheCatalogueRowIsMicroseconds) {
    vordad::ServerError error;
    vordad::CatalogResult r = vordad::TypeCatalogueResult(*db_, vordad::kSqlTimestamp, error);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->Execute({}, error));
    ASSERT_EQ(r->Next(error), Step::Row);
    std::vector<vordad::ColumnType> columns = r->Describe();
    // Finds a column of the current row by name, so it needs the Row step above; a name that is
    // not there gives NULL and no failure of its own.
    auto at = [&](const char* name) {
        for (unsigned i = 0; i < columns.size(); ++i)
            if (columns[i].name == name)
                return r->ColumnValue(i);
        return Value::Null();
    };
    EXPECT_EQ(at("TYPE_NAME").bytes, "TIMESTAMP");
    EXPECT_EQ(at("PRECISION").integer, 26);
    EXPECT_EQ(at("MINIMUM_SCALE").integer, 0);
    EXPECT_EQ(at("MAXIMUM_SCALE").integer, 6);
    EXPECT_EQ(r->Next(error), Step::End);
}

TEST_F(PgTimestamp, ParameterMicrosecondsAreKept) {
    Exec("CREATE TABLE stamps (v timestamp, z timestamp(2))");
    auto insert = Prepare("INSERT INTO stamps VALUES (?, ?)");
    ASSERT_TRUE(insert);
    // The text vordad makes of the wire's nanoseconds.
    Value value = Value::Text("2024-02-29 13:14:15.123456");
    ASSERT_EQ(Run(*insert, {vordad::BoundValue{1, value}, vordad::BoundValue{2, value}}), "");
    auto s = Prepare("SELECT v, z FROM stamps");
    ASSERT_TRUE(s);
    std::vector<vordad::ColumnType> columns = s->Describe();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].precision, 26u);
    EXPECT_EQ(columns[0].scale, 6);
    // 19 + 1 + 2 = 22, where the column without a declared precision has 19 + 1 + 6 = 26.
    EXPECT_EQ(columns[1].precision, 22u);
    EXPECT_EQ(columns[1].scale, 2);
    ASSERT_EQ(Run(*s), "");
    vordad::ServerError error;
    ASSERT_EQ(s->Next(error), Step::Row);
    EXPECT_EQ(s->ColumnValue(0).bytes, "2024-02-29 13:14:15.123456");
    // PostgreSQL fits the fraction to the column when it stores it, so .123456 comes back as .12.
    EXPECT_EQ(s->ColumnValue(1).bytes, "2024-02-29 13:14:15.12");
}

}  // namespace
}  // namespace vtest
