// The C types of ODBC 3 applications: 64-bit integers and UTF-16 text. The
// expected bytes come from the same value given as SQL_C_CHAR text, whose
// conversion is tested on its own.
#include "param_cases.h"

#include <string>

using namespace ptest;
namespace diag = vordo::diag;

namespace {

// UTF-16LE units of the given code units, with a NUL unit.
Bytes Wide(std::initializer_list<uint16_t> units, bool nul = true) {
    Bytes b;
    for (uint16_t u : units) {
        b.push_back(static_cast<uint8_t>(u));
        b.push_back(static_cast<uint8_t>(u >> 8));
    }
    if (nul) {
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

Bytes AsText(SQLSMALLINT sqlType, const char* text) {
    Outcome o = Convert(SQL_C_CHAR, sqlType, Text(text), SQL_NTS);
    EXPECT_TRUE(o.ok) << text;
    return o.bytes;
}

TEST(WideAnd64BitParameters, SixtyFourBitIntegersMatchTheirText) {
    struct Row {
        SQLSMALLINT cType;
        Bytes value;
        SQLSMALLINT sqlType;
        const char* text;  // the same value as text
    } rows[] = {
        {SQL_C_SBIGINT, Host<int64_t>(INT64_MAX), SQL_BIGINT, "9223372036854775807"},
        {SQL_C_SBIGINT, Host<int64_t>(INT64_MIN), SQL_BIGINT, "-9223372036854775808"},
        {SQL_C_SBIGINT, Host<int64_t>(-5), SQL_BIGINT, "-5"},
        {SQL_C_SBIGINT, Host<int64_t>(123456789012), SQL_NUMERIC, "123456789012"},
        {SQL_C_SBIGINT, Host<int64_t>(-42), SQL_INTEGER, "-42"},
        {SQL_C_SBIGINT, Host<int64_t>(-42), SQL_VARCHAR, "-42"},
        {SQL_C_UBIGINT, Host<uint64_t>(UINT64_MAX), SQL_BIGINT, "18446744073709551615"},
        {SQL_C_UBIGINT, Host<uint64_t>(UINT64_MAX), SQL_VARCHAR, "18446744073709551615"},
        {SQL_C_UBIGINT, Host<uint64_t>(7), SQL_SMALLINT, "7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " as " + std::to_string(r.sqlType));
        Bytes expected = r.sqlType == SQL_INTEGER || r.sqlType == SQL_SMALLINT
                             ? Convert(SQL_C_LONG, r.sqlType, Host<int32_t>(std::stoi(r.text)), 0).bytes
                             : AsText(r.sqlType, r.text);
        ExpectBytes(Convert(r.cType, r.sqlType, r.value, 0), expected);
    }
    ExpectBytes(Convert(SQL_C_UBIGINT, SQL_DOUBLE, Host<uint64_t>(uint64_t(1) << 63), 0),
                LeDouble(9223372036854775808.0));
}

TEST(WideAnd64BitParameters, SixtyFourBitValuesOutOfRangeAreRefused) {
    ExpectDiag(Convert(SQL_C_SBIGINT, SQL_INTEGER, Host<int64_t>(int64_t(1) << 40), 0), diag::kWholeDigitsLost);
    ExpectDiag(Convert(SQL_C_UBIGINT, SQL_INTEGER, Host<uint64_t>(UINT64_MAX), 0), diag::kWholeDigitsLost);
    ExpectDiag(Convert(SQL_C_UBIGINT, SQL_BIT, Host<uint64_t>(UINT64_MAX), 0), diag::kValueOutOfRange);
    // Nineteen whole digits are more than the server's DECIMAL holds, as
    // text too.
    ExpectDiag(Convert(SQL_C_UBIGINT, SQL_DECIMAL, Host<uint64_t>(uint64_t(1) << 63), 0), diag::kDataOutOfRange);
    ExpectDiag(Convert(SQL_C_SBIGINT, SQL_DECIMAL, Host<int64_t>(INT64_MIN), 0), diag::kDataOutOfRange);
    ExpectDiag(Convert(SQL_C_CHAR, SQL_DECIMAL, Text("9223372036854775808"), SQL_NTS), diag::kDataOutOfRange);
    ExpectDiag(Convert(SQL_C_SBIGINT, SQL_DATE, Host<int64_t>(1), 0), diag::kConversionNotSupported);
}

TEST(WideAnd64BitParameters, WideTextIsSentAsUtf8) {
    // "h", e acute, euro sign, and U+1F600 as a surrogate pair.
    Bytes text = Wide({'h', 0x00E9, 0x20AC, 0xD83D, 0xDE00});
    const char utf8[] = "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    ExpectBytes(Convert(SQL_C_WCHAR, SQL_VARCHAR, text, SQL_NTS), TextNul(utf8));
    // A byte length counts bytes, not characters; an odd last byte is no unit.
    ExpectBytes(Convert(SQL_C_WCHAR, SQL_CHAR, text, 4), TextNul("h\xC3\xA9"));
    ExpectBytes(Convert(SQL_C_WCHAR, SQL_CHAR, text, 5), TextNul("h\xC3\xA9"));
    // Text for other columns reads as SQL_C_CHAR text would.
    ExpectBytes(Convert(SQL_C_WCHAR, SQL_INTEGER, Wide({'4', '2'}), SQL_NTS), AsText(SQL_INTEGER, "42"));
    ExpectBytes(Convert(SQL_C_WCHAR, SQL_DATE, Wide({'2', '0', '0', '1', '-', '0', '2', '-', '0', '3'}), SQL_NTS),
                AsText(SQL_DATE, "2001-02-03"));
    ExpectBytes(Convert(SQL_C_WCHAR, SQL_VARCHAR, Wide({}), SQL_NTS), TextNul(""));
    ExpectDiag(Convert(SQL_C_WCHAR, SQL_INTEGER, Wide({'x'}), SQL_NTS), diag::kNonNumeric);
}

TEST(WideAnd64BitParameters, BrokenSurrogatesAreRefused) {
    for (const Bytes& text : {Wide({'a', 0xD83D}), Wide({0xDE00, 'a'}), Wide({0xD83D, 'a'})}) {
        ExpectDiag(Convert(SQL_C_WCHAR, SQL_VARCHAR, text, SQL_NTS), diag::kInvalidWideText);
    }
    // A pair cut by the length is broken too.
    ExpectDiag(Convert(SQL_C_WCHAR, SQL_VARCHAR, Wide({0xD83D, 0xDE00}), 2), diag::kInvalidWideText);
}

TEST(WideAnd64BitParameters, WideSqlTypesAreTheirNarrowForms) {
    EXPECT_EQ(vordo::NarrowSqlType(SQL_WCHAR), SQL_CHAR);
    EXPECT_EQ(vordo::NarrowSqlType(SQL_WVARCHAR), SQL_VARCHAR);
    EXPECT_EQ(vordo::NarrowSqlType(SQL_WLONGVARCHAR), SQL_LONGVARCHAR);
    for (SQLSMALLINT unchanged : {SQL_CHAR, SQL_INTEGER, SQL_BIGINT, SQL_LONGVARBINARY, SQL_TIMESTAMP})
        EXPECT_EQ(vordo::NarrowSqlType(unchanged), unchanged);
}

}  // namespace
