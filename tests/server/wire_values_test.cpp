// Result values into their wire forms and parameter forms into values,
// checked against the exact bytes of each form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "client/test_client.h"
#include "values/column_type.h"
#include "values/parameter_values.h"
#include "values/result_values.h"
#include "values/sql_type_codes.h"

namespace vordad {
namespace {

using vtest::Bytes;
using vtest::ToHex;

// Drives the conversions between engine values and wire bytes from tables: EncodeResultValue for
// columns going out, DecodeParameterValue for parameters coming in. Each direction has a table of
// accepted forms and one of refused forms, and a parameterised test runs once per row. The
// directions do not share all their forms: a numeric result takes ten bytes and a numeric
// parameter twelve, and a VARBINARY result starts with a length byte that the parameter lacks.
// Type builds the columns of the result tables and leaves the fields it does not set at their
// defaults.
ColumnType Type(int16_t sqlType, uint32_t length = 0, int16_t scale = 0) {
    ColumnType t;
    t.sqlType = sqlType;
    t.length = length;
    t.scale = scale;
    return t;
}

// The value's kind need not be that of the column: Double(7.0) and Text("-3") both go out under
// INTEGER as four-byte integers.
struct ResultCase {
    const char* name;
    ColumnType type;
    Value value;
    std::string bytes;
};

// googletest names each test after its row, so the names must be unique within a table and made of
// letters, digits and underscores.
class ResultForms : public ::testing::TestWithParam<ResultCase> {};

TEST_P(ResultForms, EncodeToTheExactBytes) {
    const ResultCase& c = GetParam();
    std::string out;
    // Starts as true, so an encoder that left the flag alone would fail below.
    bool isNull = true;
    ServerError error;
    ASSERT_TRUE(EncodeResultValue(c.type, c.value, 1, out, isNull, error)) << error.sqlstate << " " << error.text;
    EXPECT_FALSE(isNull);
    // The whole output is compared, so a missing terminator or an extra pad byte fails too; the
    // hex form keeps a mismatch readable.
    EXPECT_EQ(ToHex(out), ToHex(c.bytes));
}

// NUMERIC and DECIMAL are a sign byte, a signed exponent and sixteen decimal digits, two to a
// byte, lowest first: 123.45 is 12345 with exponent -2, so 0xFE, then 45 23 01. The exponent
// follows the scale while the digits fit: 5 at scale 2 is 500 with -2, but 1e20 has to be 10^15
// with exponent 5. Zero has neither sign nor exponent. BIGINT is a magnitude in four words,
// highest first, and a sign word: 70000 is 1 * 65536 + 0x1170.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ResultForms,
    ::testing::Values(
        ResultCase{"Integer", Type(kSqlInteger), Value::Int(5), Bytes({5, 0, 0, 0})},
        ResultCase{"NegativeInteger", Type(kSqlInteger), Value::Int(-2), Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        ResultCase{"IntegerFromIntegralReal", Type(kSqlInteger), Value::Double(7.0), Bytes({7, 0, 0, 0})},
        ResultCase{"IntegerFromText", Type(kSqlInteger), Value::Text("-3"), Bytes({0xFD, 0xFF, 0xFF, 0xFF})},
        ResultCase{"SmallInt", Type(kSqlSmallInt), Value::Int(-2), Bytes({0xFE, 0xFF})},
        ResultCase{"TinyInt", Type(kSqlTinyInt), Value::Int(-1), Bytes({0xFF})},
        ResultCase{"Bit", Type(kSqlBit), Value::Int(1), Bytes({1})},
        ResultCase{"BitFromNonZero", Type(kSqlBit), Value::Int(5), Bytes({1})},
        ResultCase{"BigIntNegative", Type(kSqlBigInt), Value::Int(-42), Bytes({0, 0, 0, 0, 0, 0, 0x2A, 0, 1, 0})},
        ResultCase{"BigInt70000", Type(kSqlBigInt), Value::Int(70000), Bytes({0, 0, 0, 0, 1, 0, 0x70, 0x11, 0, 0})},
        ResultCase{"BigIntMin", Type(kSqlBigInt), Value::Int(INT64_MIN), Bytes({0, 0x80, 0, 0, 0, 0, 0, 0, 1, 0})},
        ResultCase{"BigIntMax", Type(kSqlBigInt), Value::Int(INT64_MAX),
                   Bytes({0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        ResultCase{"Real", Type(kSqlReal), Value::Double(1.5), Bytes({0, 0, 0xC0, 0x3F})},
        ResultCase{"Float", Type(kSqlFloat), Value::Double(1.5), Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
        ResultCase{"DoubleFromInteger", Type(kSqlDouble), Value::Int(-2), Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0})},
        ResultCase{"NumericText", Type(kSqlNumeric, 12, 2), Value::Text("123.45"),
                   Bytes({0, 0xFE, 0x45, 0x23, 0x01, 0, 0, 0, 0, 0})},
        ResultCase{"NumericIntegerKeepsTheScale", Type(kSqlNumeric, 12, 2), Value::Int(5),
                   Bytes({0, 0xFE, 0x00, 0x05, 0, 0, 0, 0, 0, 0})},
        ResultCase{"DecimalNegativeReal", Type(kSqlDecimal, 12, 0), Value::Double(-0.5),
                   Bytes({1, 0xFF, 0x05, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"DecimalLargeExponent", Type(kSqlDecimal, 18, 0), Value::Text("1e20"),
                   Bytes({0, 5, 0, 0, 0, 0, 0, 0, 0, 0x10})},
        ResultCase{"NumericZero", Type(kSqlNumeric, 12, 0), Value::Int(0), Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"NumericZeroText", Type(kSqlNumeric, 12, 2), Value::Text("-0.000"),
                   Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"NumericSignAndZerosAroundTheDigits", Type(kSqlNumeric, 12, 2), Value::Text("-0012.3400"),
                   Bytes({1, 0xFE, 0x34, 0x12, 0, 0, 0, 0, 0, 0})},
        ResultCase{"NumericExponentWidensToTheScale", Type(kSqlNumeric, 12, 0), Value::Text("1.2E+3"),
                   Bytes({0, 0, 0, 0x12, 0, 0, 0, 0, 0, 0})},
        // More than sixteen digits of text, but the zeros at the end drop.
        ResultCase{"NumericTrailingZerosPastSixteenDigits", Type(kSqlNumeric, 18, 0),
                   Value::Text("100000000000000000000"), Bytes({0, 5, 0, 0, 0, 0, 0, 0, 0, 0x10})},
        ResultCase{"NumericFractionZerosPastSixteenDigits", Type(kSqlNumeric, 20, 2),
                   Value::Text("1234567890123456.0000"), Bytes({0, 0, 0x56, 0x34, 0x12, 0x90, 0x78, 0x56, 0x34, 0x12})},
        // A real passes through its fifteen-digit text.
        ResultCase{"NumericRealRoundsToFifteenDigits", Type(kSqlNumeric, 12, 2), Value::Double(0.1 + 0.2),
                   Bytes({0, 0xFE, 0x30, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"NumericNegativeReal", Type(kSqlNumeric, 12, 2), Value::Double(-2500.01),
                   Bytes({1, 0xFE, 0x01, 0x00, 0x25, 0, 0, 0, 0, 0})},
        ResultCase{"NumericTinyRealKeepsItsExponent", Type(kSqlNumeric, 12, 2), Value::Double(1e-10),
                   Bytes({0, 0xF6, 0x01, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"NumericIntegralReal", Type(kSqlNumeric, 12, 2), Value::Double(5.0),
                   Bytes({0, 0xFE, 0x00, 0x05, 0, 0, 0, 0, 0, 0})},
        ResultCase{"NumericLargeReal", Type(kSqlNumeric, 18, 0), Value::Double(1e20),
                   Bytes({0, 5, 0, 0, 0, 0, 0, 0, 0, 0x10})},
        ResultCase{"Date", Type(kSqlDate), Value::Text("2001-02-03"), Bytes({0xD1, 0x07, 2, 0, 3, 0})},
        ResultCase{"DateOfTimestampText", Type(kSqlDate), Value::Text("2001-02-03 10:11:12"),
                   Bytes({0xD1, 0x07, 2, 0, 3, 0})},
        ResultCase{"Time", Type(kSqlTime), Value::Text("04:05:06"), Bytes({4, 0, 5, 0, 6, 0})},
        ResultCase{"Timestamp", Type(kSqlTimestamp), Value::Text("2001-02-03 04:05:06.25"),
                   Bytes({0xD1, 0x07, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x80, 0xB2, 0xE6, 0x0E})},
        ResultCase{"TimestampWithT", Type(kSqlTimestamp), Value::Text("2001-02-03T04:05"),
                   Bytes({0xD1, 0x07, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"TimestampOfDate", Type(kSqlTimestamp), Value::Text("2001-02-03"),
                   Bytes({0xD1, 0x07, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        ResultCase{"Char", Type(kSqlChar, 5), Value::Text("ab"), Bytes({'a', 'b', 0})},
        ResultCase{"VarCharOfInteger", Type(kSqlVarChar, 10), Value::Int(12), Bytes({'1', '2', 0})},
        ResultCase{"LongVarCharOfReal", Type(kSqlLongVarChar, 100), Value::Double(1.0), Bytes({'1', '.', '0', 0})},
        ResultCase{"Utf8Text", Type(kSqlVarChar, 10), Value::Text("\xC3\xA9"), Bytes({0xC3, 0xA9, 0})},
        ResultCase{"EmptyText", Type(kSqlVarChar, 10), Value::Text(""), Bytes({0})},
        ResultCase{"BinaryPadded", Type(kSqlBinary, 4), Value::Blob("AB"), Bytes({'A', 'B', 0, 0})},
        ResultCase{"VarBinary", Type(kSqlVarBinary, 10), Value::Blob("AB"), Bytes({2, 'A', 'B'})},
        ResultCase{"LongVarBinary", Type(kSqlLongVarBinary, 100), Value::Blob("\xFF\xEE"),
                   Bytes({2, 0, 0, 0, 0xFF, 0xEE})}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

// NULL differs from an empty text, which still has its terminator byte and a false flag.
TEST(ResultForms, NullHasNoBytesInAnyType) {
    for (int16_t t : {kSqlInteger, kSqlVarChar, kSqlNumeric, kSqlDate, kSqlLongVarBinary}) {
        // Both outputs start as the opposite of what is expected, so the call itself must empty
        // the string and set the flag.
        std::string out = "x";
        bool isNull = false;
        ServerError error;
        ASSERT_TRUE(EncodeResultValue(Type(t, 10), Value::Null(), 1, out, isNull, error));
        EXPECT_TRUE(isNull);
        EXPECT_TRUE(out.empty());
    }
}

// A value that its column cannot carry, with the ODBC state that tells why: 22003 for a number
// that does not fit, 22005 for text that is no number, 22008 for a bad date or time, 22001 for too
// many bytes and 07006 for a kind that does not convert.
struct RefusedCase {
    const char* name;
    ColumnType type;
    Value value;
    const char* sqlstate;
};

class RefusedResults : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedResults, FailWithTheirState) {
    const RefusedCase& c = GetParam();
    std::string out;
    bool isNull = false;
    ServerError error;
    EXPECT_FALSE(EncodeResultValue(c.type, c.value, 3, out, isNull, error));
    EXPECT_EQ(error.sqlstate, c.sqlstate);
    // The column number passed in has to come back in the message, so that a client can tell which
    // value of the row failed.
    EXPECT_NE(error.text.find("column 3"), std::string::npos) << error.text;
    EXPECT_FALSE(error.file.empty());
    EXPECT_GT(error.line, 0);
}

// None of these is rounded or cut to fit: 2.5 does not become the INTEGER 2. Leading zeros are no
// digits, so -000.12345678901234567 fails for the seventeen after the point, one more than the
// form holds. 1e200 has a single digit, but even with fifteen zeros moved into the digits its
// exponent would be 185, beyond a signed byte's 127. 1e39 is above the largest single-precision
// number, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    LossOrMismatch, RefusedResults,
    ::testing::Values(
        RefusedCase{"IntegerTooLarge", Type(kSqlInteger), Value::Int(3000000000LL), "22003"},
        RefusedCase{"SmallIntTooLarge", Type(kSqlSmallInt), Value::Int(40000), "22003"},
        RefusedCase{"TinyIntTooLarge", Type(kSqlTinyInt), Value::Int(200), "22003"},
        RefusedCase{"IntegerOfWord", Type(kSqlInteger), Value::Text("abc"), "22005"},
        RefusedCase{"IntegerOfFraction", Type(kSqlInteger), Value::Double(2.5), "22003"},
        RefusedCase{"IntegerOfBlob", Type(kSqlInteger), Value::Blob("x"), "07006"},
        RefusedCase{"NumericSeventeenDigits", Type(kSqlNumeric, 19), Value::Text("12345678901234567"), "22003"},
        RefusedCase{"NumericSeventeenDigitsAfterZeros", Type(kSqlNumeric, 19), Value::Text("-000.12345678901234567"),
                    "22003"},
        RefusedCase{"NumericExponentOutOfRange", Type(kSqlNumeric, 19), Value::Text("1e200"), "22003"},
        RefusedCase{"NumericOfWord", Type(kSqlNumeric, 19), Value::Text("abc"), "22005"},
        RefusedCase{"NumericOfTrailingWord", Type(kSqlNumeric, 19), Value::Text("12 apples"), "22005"},
        RefusedCase{"NumericOfInfinity", Type(kSqlNumeric, 19), Value::Double(HUGE_VAL), "22003"},
        RefusedCase{"DateOfWord", Type(kSqlDate), Value::Text("yesterday"), "22008"},
        RefusedCase{"DateOfBadMonth", Type(kSqlDate), Value::Text("2001-13-01"), "22008"},
        RefusedCase{"DateOfInteger", Type(kSqlDate), Value::Int(5), "22008"},
        RefusedCase{"TimeOfDate", Type(kSqlTime), Value::Text("2001-02-03"), "22008"},
        RefusedCase{"VarBinaryTooLong", Type(kSqlVarBinary, 255), Value::Blob(std::string(256, 'x')), "22001"},
        RefusedCase{"BinaryTooLong", Type(kSqlBinary, 2), Value::Blob("ABC"), "22001"},
        RefusedCase{"RealOverflow", Type(kSqlReal), Value::Double(1e39), "22003"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The expected value fixes the kind as well, since one wire type can give several: the DECIMAL
// rows give an integer and a text.
struct ParameterCase {
    const char* name;
    int sqlType;
    std::string bytes;
    Value expected;
};

class ParameterForms : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterForms, DecodeToTheEngineValue) {
    const ParameterCase& c = GetParam();
    Value v;
    ServerError error;
    // The size passed is part of the form: text ends at its terminator or, without one, at the
    // size, and binary data has no count of its own, so 3 and 'A' are two bytes of data.
    ASSERT_TRUE(DecodeParameterValue(c.sqlType, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                     static_cast<uint32_t>(c.bytes.size()), false, 1, v, error))
        << error.sqlstate << " " << error.text;
    // A wrong kind stops the test, as the fields would then say little. After it all three are
    // compared, so those the kind does not use must match too.
    ASSERT_EQ(static_cast<int>(v.kind), static_cast<int>(c.expected.kind));
    EXPECT_EQ(v.integer, c.expected.integer);
    // Exact on purpose: digits and exponent have to give the nearest double, the one the compiler
    // makes of 1e-30.
    EXPECT_EQ(v.real, c.expected.real);
    EXPECT_EQ(v.bytes, c.expected.bytes);
}

// In a numeric parameter the digits start at the fifth byte and may stand at the top: -0.05 is a 5
// in place 15 with exponent -17, as 5 * 10^15 * 10^-17 = 0.05. The value decides the kind: -123 is
// whole and becomes an integer, 12.5 a real, and sixteen digits with a fraction stay text, because
// a double is sure of fifteen. In the marked BIGINT, 0x8000 in word 0 is no part of the magnitude,
// which is 1.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ParameterForms,
    ::testing::Values(
        ParameterCase{"Integer", kSqlInteger, Bytes({5, 0, 0, 0}), Value::Int(5)},
        ParameterCase{"IntegerNegative", kSqlInteger, Bytes({0xFE, 0xFF, 0xFF, 0xFF}), Value::Int(-2)},
        ParameterCase{"SmallInt", kSqlSmallInt, Bytes({0xFE, 0xFF}), Value::Int(-2)},
        ParameterCase{"TinyInt", kSqlTinyInt, Bytes({0xFF}), Value::Int(-1)},
        ParameterCase{"Bit", kSqlBit, Bytes({1}), Value::Int(1)},
        // The driver marks a negative BIGINT in the top bit of word 0 too.
        ParameterCase{"BigIntMarkedNegative", kSqlBigInt, Bytes({0, 0x80, 0, 0, 0, 0, 1, 0, 1, 0}), Value::Int(-1)},
        ParameterCase{"BigIntPlainNegative", kSqlBigInt, Bytes({0, 0, 0, 0, 0, 0, 0x2A, 0, 1, 0}), Value::Int(-42)},
        ParameterCase{"BigInt70000", kSqlBigInt, Bytes({0, 0, 0, 0, 1, 0, 0x70, 0x11, 0, 0}), Value::Int(70000)},
        ParameterCase{"Real", kSqlReal, Bytes({0, 0, 0xC0, 0x3F}), Value::Double(1.5)},
        ParameterCase{"Double", kSqlDouble, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), Value::Double(1.5)},
        ParameterCase{"Float", kSqlFloat, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), Value::Double(1.5)},
        // 12.5 as the driver parses it: digits 1, 2, 5 at 15, 14, 13, exponent -14.
        ParameterCase{"NumericNormalized", kSqlNumeric, Bytes({0, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12}),
                      Value::Double(12.5)},
        ParameterCase{"NumericNegativeFraction", kSqlNumeric, Bytes({1, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x50}),
                      Value::Double(-0.05)},
        // Thirty fraction digits: 1e-30, as the nearest real.
        ParameterCase{"NumericTinyFraction", kSqlNumeric, Bytes({0, 0xD3, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10}),
                      Value::Double(1e-30)},
        ParameterCase{"DecimalInteger", kSqlDecimal, Bytes({1, 0, 0, 0, 0x23, 0x01, 0, 0, 0, 0, 0, 0}),
                      Value::Int(-123)},
        ParameterCase{"DecimalSixteenDigitsStayExact", kSqlDecimal,
                      Bytes({0, 0xFD, 0, 0, 0x56, 0x34, 0x12, 0x90, 0x78, 0x56, 0x34, 0x12}),
                      Value::Text("1234567890123.456")},
        ParameterCase{"Date", kSqlDate, Bytes({0xD1, 0x07, 2, 0, 3, 0}), Value::Text("2001-02-03")},
        ParameterCase{"Time", kSqlTime, Bytes({4, 0, 5, 0, 6, 0}), Value::Text("04:05:06")},
        ParameterCase{"Timestamp", kSqlTimestamp,
                      Bytes({0xD1, 0x07, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x80, 0xB2, 0xE6, 0x0E}),
                      Value::Text("2001-02-03 04:05:06.25")},
        ParameterCase{"VarCharWithTerminator", kSqlVarChar, Bytes({'a', 'b', 'c', 0}), Value::Text("abc")},
        ParameterCase{"CharWithoutTerminator", kSqlChar, Bytes({'a', 'b'}), Value::Text("ab")},
        ParameterCase{"LongVarCharEmpty", kSqlLongVarChar, Bytes({0}), Value::Text("")},
        ParameterCase{"Binary", kSqlBinary, Bytes({0, 1, 2}), Value::Blob(Bytes({0, 1, 2}))},
        ParameterCase{"VarBinaryHasNoLengthByte", kSqlVarBinary, Bytes({3, 'A'}), Value::Blob(Bytes({3, 'A'}))},
        ParameterCase{"LongVarBinary", kSqlLongVarBinary, Bytes({0xFF, 0xEE}), Value::Blob("\xFF\xEE")}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });

// With the flag set there are no bytes to read: the pointer is null and the size 0, though an
// INTEGER otherwise needs four bytes. The flag therefore has to be looked at before the size and
// the data.
TEST(ParameterForms, NullIsNullWhateverTheType) {
    Value v = Value::Int(1);
    ServerError error;
    ASSERT_TRUE(DecodeParameterValue(kSqlInteger, nullptr, 0, true, 1, v, error));
    EXPECT_TRUE(v.IsNull());
}

struct BadParameterCase {
    const char* name;
    int sqlType;
    std::string bytes;
    const char* sqlstate;
};

class BadParameters : public ::testing::TestWithParam<BadParameterCase> {};

TEST_P(BadParameters, AreRefused) {
    const BadParameterCase& c = GetParam();
    Value v;
    ServerError error;
    EXPECT_FALSE(DecodeParameterValue(c.sqlType, reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                      static_cast<uint32_t>(c.bytes.size()), false, 2, v, error));
    EXPECT_EQ(error.sqlstate, c.sqlstate);
    // As with columns, the message has to name the parameter by the number passed in.
    EXPECT_NE(error.text.find("parameter 2"), std::string::npos) << error.text;
}

// The size is held against the type: ten bytes make a numeric result but not a parameter, and six
// make a date but not a timestamp. The byte 0x0A has 10 in its low half, which is no decimal
// digit. In the last row the sign word is 0, so the top bit of word 0 counts as magnitude: 2^64 -
// 1 is more than the 2^63 - 1 an int64_t can hold.
INSTANTIATE_TEST_SUITE_P(
    WrongForms, BadParameters,
    ::testing::Values(BadParameterCase{"IntegerOfThreeBytes", kSqlInteger, Bytes({1, 2, 3}), "07006"},
                      BadParameterCase{"NumericOfTenBytes", kSqlNumeric, std::string(10, '\0'), "07006"},
                      BadParameterCase{"TimestampOfDateSize", kSqlTimestamp, std::string(6, '\0'), "07006"},
                      BadParameterCase{"UnknownType", 99, Bytes({1}), "07006"},
                      BadParameterCase{"NumericDigitAboveNine", kSqlNumeric,
                                       Bytes({0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0}), "22005"},
                      BadParameterCase{"BigIntBeyond64Bits", kSqlBigInt,
                                       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), "22003"}),
    [](const ::testing::TestParamInfo<BadParameterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vordad
