// The PostgreSQL backend in process: result descriptions and values of
// every mapped type, parameters, row counts and errors.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "backends/postgres/pg_types.h"
#include "client/test_client.h"
#include "postgres/pg_fixture.h"
#include "values/result_values.h"
#include "values/sql_type_codes.h"

namespace vtest {
namespace {

using vordad::BoundValue;
using Step = vordad::BackendStatement::Step;
using vordad::Value;
using Kind = vordad::Value::Kind;
using vtest::Bytes;

// Runs SQL through the backend and checks what comes back: descriptions and values by type,
// parameters, row counts and error states. The type test is driven by a table whose rows each make
// a one-column table, fill it, describe it, read it and drop it. A statement is prepared,
// described if need be, run and then stepped with Next until End; column values belong to the row
// Next stopped at.
struct TypeCase {
    const char* declared;
    const char* literal;
    int16_t sqlType;
    // What Describe should report. The length of a date or timestamp is that of its binary form, 6
    // or 16 bytes, while the precision counts characters: 19 for timestamp(0), 26 with six
    // fraction digits.
    uint32_t length, precision;
    int16_t scale;
    Kind kind;
    const char* text;  // the value's text, or its integer or real in decimal
};

const TypeCase kTypes[] = {
    {"int2", "-1234", vordad::kSqlSmallInt, 2, 5, 0, Kind::Integer, "-1234"},
    {"int4", "2147483647", vordad::kSqlInteger, 4, 10, 0, Kind::Integer, "2147483647"},
    {"int8", "-9223372036854775808", vordad::kSqlBigInt, 20, 19, 0, Kind::Integer, "-9223372036854775808"},
    {"numeric(10,2)", "12345.25", vordad::kSqlNumeric, 12, 10, 2, Kind::Text, "12345.25"},
    {"float4", "2.5", vordad::kSqlReal, 4, 7, 0, Kind::Real, "2.5"},
    {"float8", "-0.125", vordad::kSqlDouble, 8, 15, 0, Kind::Real, "-0.125"},
    {"bool", "true", vordad::kSqlBit, 1, 1, 0, Kind::Integer, "1"},
    {"char(5)", "'ab'", vordad::kSqlChar, 5, 5, 0, Kind::Text, "ab   "},
    // bpchar without a length keeps any length, as text does.
    {"bpchar", "'foobar'", vordad::kSqlLongVarChar, 65535, 65535, 0, Kind::Text, "foobar"},
    {"varchar(40)", "'it''s'", vordad::kSqlVarChar, 40, 40, 0, Kind::Text, "it's"},
    {"text", "'long text'", vordad::kSqlLongVarChar, 65535, 65535, 0, Kind::Text, "long text"},
    {"bytea", "'\\x00ff7f'::bytea", vordad::kSqlLongVarBinary, 65535, 65535, 0, Kind::Blob, "\x00\xff\x7f"},
    {"date", "'2024-02-29'", vordad::kSqlDate, 6, 10, 0, Kind::Text, "2024-02-29"},
    {"time", "'23:59:58.5'", vordad::kSqlTime, 6, 8, 0, Kind::Text, "23:59:58.5"},
    {"timestamp", "'2001-02-03 04:05:06.25'", vordad::kSqlTimestamp, 16, 26, 6, Kind::Text, "2001-02-03 04:05:06.25"},
    {"timestamp(0)", "'2001-02-03 04:05:06'", vordad::kSqlTimestamp, 16, 19, 0, Kind::Text, "2001-02-03 04:05:06"},
    // The zone offset goes: the session's local time remains.
    {"timestamptz", "'2001-02-03 04:05:06+00'", vordad::kSqlTimestamp, 16, 26, 6, Kind::Text, "2001-02-03 04:05:06"},
    // money is a count of cents in 64 bits, read from its text as a number.
    {"money", "'-1234.56'", vordad::kSqlDecimal, 21, 19, 2, Kind::Text, "-1234.56"},
    {"uuid", "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'", vordad::kSqlChar, 36, 36, 0, Kind::Text,
     "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
    {"interval", "'1 year 2 months 3 days 04:05:06.5'", vordad::kSqlVarChar, 100, 100, 0, Kind::Text,
     "P1Y2M3DT4H5M6.5S"},
    {"json", "'{\"a\": [1, 2]}'", vordad::kSqlLongVarChar, 65535, 65535, 0, Kind::Text, "{\"a\": [1, 2]}"},
    {"jsonb", "'{\"a\": [1, 2]}'", vordad::kSqlLongVarChar, 65535, 65535, 0, Kind::Text, "{\"a\": [1, 2]}"},
    {"int4[]", "'{1,2,NULL}'", vordad::kSqlLongVarChar, 65535, 65535, 0, Kind::Text, "{1,2,NULL}"},
    {"text[]", "ARRAY['a b', 'c']", vordad::kSqlLongVarChar, 65535, 65535, 0, Kind::Text, "{\"a b\",c}"},
};

// Brings a value to the form of TypeCase's text. %g keeps six significant digits, enough for the
// 2.5 and -0.125 of the table; a real with more digits would be compared rounded.
std::string TextOf(const Value& v) {
    switch (v.kind) {
    case Kind::Integer: return std::to_string(v.integer);
    case Kind::Real: {
        char b[32];
        snprintf(b, sizeof b, "%g", v.real);
        return b;
    }
    case Kind::Null: return "<NULL>";
    default: return v.bytes;
    }
}

class PgValues : public PgBackendTest {};

TEST_F(PgValues, EveryMappedTypeIsDescribedAndRead) {
    // A timestamptz is shown in the session's zone, so without this the expected text would depend
    // on the server's setting.
    Exec("SET TimeZone = 'UTC'");
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(t.declared);
        Exec(std::string("CREATE TABLE typed (v ") + t.declared + " NOT NULL)");
        Exec(std::string("INSERT INTO typed VALUES (") + t.literal + ")");
        // The second column has the same type but comes from an expression, with no table column
        // behind it to say whether it can be NULL.
        auto s = Prepare("SELECT v, NULL::" + std::string(t.declared) + " AS n FROM typed");
        ASSERT_TRUE(s);
        std::vector<vordad::ColumnType> columns = s->Describe();
        ASSERT_EQ(columns.size(), 2u);
        const vordad::ColumnType& c = columns[0];
        EXPECT_EQ(c.name, "v");
        EXPECT_EQ(c.sqlType, t.sqlType);
        EXPECT_EQ(c.length, t.length);
        EXPECT_EQ(c.precision, t.precision);
        EXPECT_EQ(c.scale, t.scale);
        EXPECT_EQ(c.table, "typed");
        EXPECT_EQ(c.owner, "public");
        EXPECT_EQ(c.nullability, 0);
        EXPECT_EQ(columns[1].nullability, 2) << "an expression's nullability is unknown";
        EXPECT_EQ(columns[1].sqlType, t.sqlType);
        ASSERT_EQ(Run(*s), "");
        vordad::ServerError error;
        ASSERT_EQ(s->Next(error), Step::Row);
        Value v = s->ColumnValue(0);
        EXPECT_EQ(v.kind, t.kind);
        // The blob's text begins with a zero byte, where strlen would give 0, so its length of 3
        // is written out. Another blob row needs that length too, or a change here.
        EXPECT_EQ(TextOf(v), std::string(t.text, t.kind == Kind::Blob ? 3 : strlen(t.text)));
        EXPECT_TRUE(s->ColumnValue(1).IsNull());
        EXPECT_EQ(s->Next(error), Step::End);
        // The statement goes before its table, as PostgreSQL refuses to drop a table that an open
        // query of the same session still uses.
        s.reset();
        Exec("DROP TABLE typed");
    }
}

struct ExpressionCase {
    const char* expression;
    int16_t sqlType;
    uint32_t length, precision;
    int16_t scale;
    const char* text;   // the value as read (not for bytes)
    std::string bytes;  // its wire form in the column's type
};

std::string CharForm(const std::string& text) { return text + '\0'; }

// clang-format off
const ExpressionCase kExpressions[] = {
    // Character types without a length are described as text is, whatever
    // the length of their values.
    {"N'\xE6\x88\x91\xE7\x9A\x84'", vordad::kSqlLongVarChar, 65535, 65535, 0, "\xE6\x88\x91\xE7\x9A\x84",
     CharForm("\xE6\x88\x91\xE7\x9A\x84")},
    {"'foobar'::bpchar", vordad::kSqlLongVarChar, 65535, 65535, 0, "foobar", CharForm("foobar")},
    {"'foobar'::varchar", vordad::kSqlLongVarChar, 65535, 65535, 0, "foobar", CharForm("foobar")},
    {"'foobar'::text", vordad::kSqlLongVarChar, 65535, 65535, 0, "foobar", CharForm("foobar")},
    {"'ab'::char(4)", vordad::kSqlChar, 4, 4, 0, "ab  ", CharForm("ab  ")},
    // money's cents, exactly, in the packed decimal form.
    {"'1234.56'::money", vordad::kSqlDecimal, 21, 19, 2, "1234.56", Bytes({0, 0xFE, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0})},
    {"'-0.01'::money", vordad::kSqlDecimal, 21, 19, 2, "-0.01", Bytes({1, 0xFE, 0x01, 0, 0, 0, 0, 0, 0, 0})},
    {"'12345678901234.5'::money", vordad::kSqlDecimal, 21, 19, 2, "12345678901234.50",
     Bytes({0, 0xFE, 0x50, 0x34, 0x12, 0x90, 0x78, 0x56, 0x34, 0x12})},
    {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", vordad::kSqlChar, 36, 36, 0,
     "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", CharForm("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
    {"'-1 day -00:00:01'::interval", vordad::kSqlVarChar, 100, 100, 0, "P-1DT-1S", CharForm("P-1DT-1S")},
    {"'2001-02-03 04:05:06.25+02'::timestamptz", vordad::kSqlTimestamp, 16, 26, 6, "2001-02-03 02:05:06.25",
     Bytes({0xD1, 0x07, 2, 0, 3, 0, 2, 0, 5, 0, 6, 0, 0x80, 0xB2, 0xE6, 0x0E})},
    {"'\\x00ff'::bytea", vordad::kSqlLongVarBinary, 65535, 65535, 0, "",
     Bytes({2, 0, 0, 0, 0, 0xFF})},
};
// clang-format on

TEST_F(PgValues, ExpressionsAreDescribedAndSentWhole) {
    Exec("SET TimeZone = 'UTC'");
    for (const ExpressionCase& c : kExpressions) {
        SCOPED_TRACE(c.expression);
        auto s = Prepare(std::string("SELECT ") + c.expression);
        ASSERT_TRUE(s);
        std::vector<vordad::ColumnType> columns = s->Describe();
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].sqlType, c.sqlType);
        EXPECT_EQ(columns[0].length, c.length);
        EXPECT_EQ(columns[0].precision, c.precision);
        EXPECT_EQ(columns[0].scale, c.scale);
        ASSERT_EQ(Run(*s), "");
        vordad::ServerError error;
        ASSERT_EQ(s->Next(error), Step::Row);
        Value v = s->ColumnValue(0);
        if (c.sqlType != vordad::kSqlLongVarBinary) {
            EXPECT_EQ(v.bytes, c.text);
        }
        std::string bytes;
        bool isNull = true;
        ASSERT_TRUE(vordad::EncodeResultValue(columns[0], v, 1, bytes, isNull, error)) << error.text;
        EXPECT_EQ(vtest::ToHex(bytes), vtest::ToHex(c.bytes));
    }
}

// money's text follows lc_monetary. The C locale's form is read; every
// other form stays text, which its DECIMAL column refuses.
TEST(PgMoney, OnlyTheOneFormWithOneReadingIsRead) {
    struct Case {
        const char* text;
        const char* read;  // null: left as it came
    };
    const Case cases[] = {
        {"$0.00", "0.00"},
        {"-$1,234.56", "-1234.56"},
        {"$92,233,720,368,547,758.07", "92233720368547758.07"},
        {"-$92,233,720,368,547,758.08", "-92233720368547758.08"},
        {"$1234.56", nullptr},   // no groups: not PostgreSQL's form
        {"$1,23.45", nullptr},   // a group of two
        {"$1.234,56", nullptr},  // a decimal comma
        {"1.234,56 \xE2\x82\xAC", nullptr},
        {"\xEF\xBF\xA5"
         "1,235",
         nullptr},                // no places
        {"$1,234.567", nullptr},  // three places
        {"($1,234.56)", nullptr},
        {"$", nullptr},
        {"-$.50", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value v = vordad::PgValue(vordad::kPgMoney, c.text, strlen(c.text));
        EXPECT_EQ(v.kind, Kind::Text);
        EXPECT_EQ(v.bytes, c.read ? c.read : c.text);
    }
    vordad::ColumnType money;
    vordad::DescribePgType(vordad::kPgMoney, -1, money);
    std::string bytes;
    bool isNull = false;
    vordad::ServerError error;
    EXPECT_FALSE(
        vordad::EncodeResultValue(money, vordad::PgValue(vordad::kPgMoney, "1.234,56", 8), 1, bytes, isNull, error));
    EXPECT_EQ(error.sqlstate, "22005");
}

// The offset goes and the local time stays; so does an era, which the
// timestamp form then refuses rather than read the year as one AD.
TEST(PgTimestampTz, TheZoneGoesAndTheEraStays) {
    struct Case {
        const char* text;
        const char* read;
    };
    const Case cases[] = {
        {"2001-02-03 04:05:06+01", "2001-02-03 04:05:06"},
        {"2001-02-03 04:05:06.5-03:30", "2001-02-03 04:05:06.5"},
        {"1901-12-13 20:45:52+00:09:21", "1901-12-13 20:45:52"},
        {"0044-03-15 12:00:00+00 BC", "0044-03-15 12:00:00 BC"},
        {"infinity", "infinity"},
    };
    vordad::ColumnType stamp;
    vordad::DescribePgType(vordad::kPgTimestampTz, -1, stamp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Value v = vordad::PgValue(vordad::kPgTimestampTz, c.text, strlen(c.text));
        EXPECT_EQ(v.bytes, c.read);
    }
    std::string bytes;
    bool isNull = false;
    vordad::ServerError error;
    EXPECT_FALSE(vordad::EncodeResultValue(
        stamp, vordad::PgValue(vordad::kPgTimestampTz, cases[3].text, strlen(cases[3].text)), 1, bytes, isNull, error));
}

TEST_F(PgValues, ParametersAreBoundNotSpliced) {
    Exec("CREATE TABLE p (k int4, t text, b bytea, r float8, n numeric(20,4))");
    auto insert = Prepare("INSERT INTO p VALUES (?, ?, ?, ?, ?) -- a '?' in a comment is no marker");
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->ParameterCount(), 5u);
    // Spliced into the SQL, this text would end the string and drop the table; bound, it is stored
    // and compared as it stands.
    const std::string hostile = "x'); DROP TABLE p; --";
    // The length is given because the first byte is zero and would otherwise end the string.
    const std::string bytes("\x00\x01'\xff", 4);
    ASSERT_EQ(Run(*insert, {{1, Value::Int(7)},
                            {2, Value::Text(hostile)},
                            {3, Value::Blob(bytes)},
                            {4, Value::Double(0.1)},
                            {5, Value::Text("1234567890123456.1234")}}),
              "");
    EXPECT_EQ(insert->RowCount(), 1);
    // Parameters not named are NULL.
    ASSERT_EQ(Run(*insert, {{1, Value::Int(8)}}), "");
    // The quoted '?' is text, so one marker remains. Neither row has that text in t, and each k
    // therefore finds exactly its own row.
    auto select = Prepare("SELECT t, b, r, n, t IS NULL FROM p WHERE k = ? OR t = '?' ORDER BY k");
    ASSERT_TRUE(select);
    EXPECT_EQ(select->ParameterCount(), 1u);
    for (int64_t k : {7, 8}) {
        ASSERT_EQ(Run(*select, {{1, Value::Int(k)}}), "");
        vordad::ServerError error;
        ASSERT_EQ(select->Next(error), Step::Row);
        if (k == 7) {
            EXPECT_EQ(select->ColumnValue(0).bytes, hostile);
            EXPECT_EQ(select->ColumnValue(1).bytes, bytes);
            // Compared without a tolerance: the parameter has to keep each bit of the double. The
            // numeric goes as text because its twenty digits are more than a double holds.
            EXPECT_EQ(select->ColumnValue(2).real, 0.1);
            EXPECT_EQ(select->ColumnValue(3).bytes, "1234567890123456.1234");
        } else {
            EXPECT_EQ(select->ColumnValue(4).integer, 1);
        }
        EXPECT_EQ(select->Next(error), Step::End);
    }
    vordad::ServerError error;
    // Parameters are numbered from 1, so with five markers the 6 has no place to go.
    EXPECT_FALSE(insert->Execute({{6, Value::Int(1)}}, error));
    EXPECT_EQ(error.sqlstate, "07001");
}

TEST_F(PgValues, RowCountsOfChangesAndQueries) {
    Exec("CREATE TABLE counted (k int4)");
    auto insert = Prepare("INSERT INTO counted SELECT generate_series(1, 3)");
    ASSERT_EQ(Run(*insert), "");
    EXPECT_EQ(insert->RowCount(), 3);
    auto update = Prepare("UPDATE counted SET k = k + 1 WHERE k > 1");
    ASSERT_EQ(Run(*update), "");
    // Of the keys 1, 2 and 3, two are above 1.
    EXPECT_EQ(update->RowCount(), 2);
    auto ddl = Prepare("CREATE INDEX counted_k ON counted (k)");
    ASSERT_EQ(Run(*ddl), "");
    EXPECT_EQ(ddl->RowCount(), 0);
    auto query = Prepare("SELECT k FROM counted");
    ASSERT_EQ(Run(*query), "");
    // For a query the number of rows is not known from running it, and -1 says so.
    EXPECT_EQ(query->RowCount(), -1);
}

TEST_F(PgValues, FailuresCarryTheirOdbcStates) {
    Exec("CREATE TABLE keyed (k int4 PRIMARY KEY, v varchar(3))");
    // The duplicate key and the division by k - 1 below both depend on this row with k = 1.
    Exec("INSERT INTO keyed VALUES (1, 'a')");
    struct Case {
        const char* sql;
        const char* state;
    };
    // PostgreSQL finds some faults when it prepares, others when it runs.
    const Case cases[] = {
        {"SELECT * FROM no_such_table", "S0002"},
        {"SELECT no_such_column FROM keyed", "S0022"},
        {"SELEC 1", "37000"},
        {"SELECT 1; SELECT 2", "37000"},
        {"  -- nothing but a comment\n ;", "37000"},
        {"CREATE TABLE keyed (k int4)", "S0001"},
        {"INSERT INTO keyed VALUES (1, 'b')", "23000"},
        {"INSERT INTO keyed VALUES (2, 'toolong')", "22001"},
        {"SELECT 1 / (k - 1) FROM keyed", "22012"},
        {"SELECT 'abc'::int4", "22005"},
        {"SELECT 40000::int2", "22003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        vordad::ServerError error;
        auto s = db_->Prepare(c.sql, error);
        // A null statement means that preparing failed, and the state is checked at once.
        // Otherwise Execute has to fail itself; an error that waited for the first Next would not
        // pass.
        if (!s) {
            EXPECT_EQ(error.sqlstate, c.state) << error.text;
            continue;
        }
        EXPECT_FALSE(s->Execute({}, error));
        EXPECT_EQ(error.sqlstate, c.state) << error.text;
        EXPECT_FALSE(error.text.empty());
    }
}

}  // namespace
}  // namespace vtest
