/*
 * Checks what a bound float or double becomes for BIT, integer, BIGINT, decimal, floating and
 * character columns: exact wire bytes or one diagnostic. A table row carries the value as raw host
 * bytes; Check converts it through Convert, then compares bytes when diag is null and the
 * diagnostic's fields otherwise. Rows share no mutable state, so their order is free. A value
 * whose text is too long for a row has its own test, which looks at the length and both ends.
 */
#include <cmath>
#include <limits>

#include "param_cases.h"

using namespace ptest;
namespace diag = vordo::diag;

namespace {

// Adds nothing to TestWithParam; it ties the table to the test body and names the suite, so a row
// runs as Table/FloatingConversion.SendsTheFormOrRefusesTheValue/OneToBit.
class FloatingConversion : public testing::TestWithParam<Case> {};
TEST_P(FloatingConversion, SendsTheFormOrRefusesTheValue) { Check(GetParam()); }

// 12.5: digits 1, 2, 5 at 15, 14, 13, exponent -14.
const Bytes kDecimal12_5 = Raw({0x00, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12});
// NaN compares false with both ends of a range, so a check written as v < low || v > high would
// let it through. The BIT, INTEGER and BIGINT rows pin its refusal, with a different diagnostic
// for each of these columns.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fractions depend on the column: 2.5 is refused for INTEGER, while -2.7 for BIGINT is cut to 2
// and sent with 32768 in the first word and 1 in the sign word. BIGINT words weigh 2^48, 2^32,
// 2^16 and 1, so 2^40 is 0x100 in the second. The whole part is judged by itself: -128.5 loses a
// fraction for TINYINT, -129 loses whole digits. Text gets 7 decimals from a float and 17 from a
// double.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatingConversion,
    testing::Values(
        // BIT column
        Case{"OneToBit", SQL_C_DOUBLE, SQL_BIT, Host(1.0), 8, Raw({1}), nullptr},
        Case{"ZeroFloatToBit", SQL_C_FLOAT, SQL_BIT, Host(0.0f), 4, Raw({0}), nullptr},
        Case{"HalfToBit", SQL_C_DOUBLE, SQL_BIT, Host(0.5), 8, {}, &diag::kValueOutOfRangeInfo},
        Case{"TwoToBit", SQL_C_DOUBLE, SQL_BIT, Host(2.0), 8, {}, &diag::kValueOutOfRange},
        Case{"NegativeToBit", SQL_C_FLOAT, SQL_BIT, Host(-0.1f), 4, {}, &diag::kValueOutOfRange},
        Case{"NaNToBit", SQL_C_DOUBLE, SQL_BIT, Host(kNaN), 8, {}, &diag::kValueOutOfRange},
        // integer columns
        Case{"TwoAndAHalfToInteger", SQL_C_DOUBLE, SQL_INTEGER, Host(2.5), 8, {}, &diag::kFractionalDigitsLost},
        Case{"ThreeE9ToInteger", SQL_C_DOUBLE, SQL_INTEGER, Host(3e9), 8, {}, &diag::kWholeDigitsLost},
        Case{"IntMinToInteger", SQL_C_DOUBLE, SQL_INTEGER, Host(-2147483648.0), 8, Le(0x80000000u, 4), nullptr},
        Case{"NaNToInteger", SQL_C_DOUBLE, SQL_INTEGER, Host(kNaN), 8, {}, &diag::kWholeDigitsLost},
        Case{"Minus128HalfToTiny", SQL_C_DOUBLE, SQL_TINYINT, Host(-128.5), 8, {}, &diag::kFractionalDigitsLost},
        Case{"Minus129ToTiny", SQL_C_DOUBLE, SQL_TINYINT, Host(-129.0), 8, {}, &diag::kWholeDigitsLost},
        Case{"FloatToSmallint", SQL_C_FLOAT, SQL_SMALLINT, Host(-300.0f), 4, Le(0xFED4, 2), nullptr},
        Case{"40000ToSmallint", SQL_C_FLOAT, SQL_SMALLINT, Host(40000.0f), 4, {}, &diag::kWholeDigitsLost},
        // BIGINT column: the full value while the form holds it
        Case{"MinusTwoPointSevenToBigint", SQL_C_DOUBLE, SQL_BIGINT, Host(-2.7), 8, BigInt(32768, 0, 0, 2, 1), nullptr},
        Case{"ThreeE9ToBigint", SQL_C_DOUBLE, SQL_BIGINT, Host(3e9), 8, BigInt(0, 0, 0xB2D0, 0x5E00, 0), nullptr},
        Case{"MinusThreeE9ToBigint", SQL_C_DOUBLE, SQL_BIGINT, Host(-3e9), 8, BigInt(32768, 0, 0xB2D0, 0x5E00, 1),
             nullptr},
        Case{"TwoPow40FloatToBigint", SQL_C_FLOAT, SQL_BIGINT, Host(1099511627776.0f), 4, BigInt(0, 0x100, 0, 0, 0),
             nullptr},
        Case{"OneE20ToBigint", SQL_C_DOUBLE, SQL_BIGINT, Host(1e20), 8, {}, &diag::kDataOutOfRange},
        Case{"NaNToBigint", SQL_C_DOUBLE, SQL_BIGINT, Host(kNaN), 8, {}, &diag::kDataOutOfRange},
        // NUMERIC and DECIMAL columns
        Case{"TwelveAndAHalfToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(12.5), 8, kDecimal12_5, nullptr},
        Case{"FloatTwelveAndAHalfToDecimal", SQL_C_FLOAT, SQL_DECIMAL, Host(12.5f), 4, kDecimal12_5, nullptr},
        Case{"TenthToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(0.1), 8, {}, &diag::kDataTruncated},
        Case{"OneE20ToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(1e20), 8, {}, &diag::kNonNumeric},
        // FLOAT, DOUBLE and REAL columns
        Case{"DoubleToDouble", SQL_C_DOUBLE, SQL_DOUBLE, Host(0.1), 8, LeDouble(0.1), nullptr},
        Case{"FloatWidenedToFloat", SQL_C_FLOAT, SQL_FLOAT, Host(1.5f), 4, LeDouble(1.5), nullptr},
        Case{"FloatToReal", SQL_C_FLOAT, SQL_REAL, Host(0.1f), 4, LeSingle(0.1f), nullptr},
        Case{"DoubleNearestToReal", SQL_C_DOUBLE, SQL_REAL, Host(0.1), 8, LeSingle(0.1f), nullptr},
        Case{"DoubleBeyondSingleToReal", SQL_C_DOUBLE, SQL_REAL, Host(1e300), 8, {}, &diag::kDataOutOfRange},
        // character columns: fixed point, no 0 before the point
        Case{"FloatOneAndAHalf", SQL_C_FLOAT, SQL_CHAR, Host(1.5f), 4, TextNul("1.5000000"), nullptr},
        Case{"FloatHalf", SQL_C_FLOAT, SQL_CHAR, Host(0.5f), 4, TextNul(".5000000"), nullptr},
        Case{"FloatTwentieth", SQL_C_FLOAT, SQL_VARCHAR, Host(0.05f), 4, TextNul(".0500000"), nullptr},
        Case{"DoubleTwentieth", SQL_C_DOUBLE, SQL_CHAR, Host(0.05), 8, TextNul(".05000000000000000"), nullptr},
        Case{"DoubleMinusHalf", SQL_C_DOUBLE, SQL_CHAR, Host(-0.5), 8, TextNul("-.50000000000000000"), nullptr},
        Case{"DoubleRoundsAtTheLast", SQL_C_DOUBLE, SQL_LONGVARCHAR, Host(-12.25), 8, TextNul("-12.25000000000000000"),
             nullptr}),
    CaseName);

// The text of the largest magnitudes is whole, however long it is.
TEST(FloatingText, LargeMagnitudesAreNotCut) {
    Outcome o = Convert(SQL_C_DOUBLE, SQL_VARCHAR, Host(-1e300), 8);
    ASSERT_TRUE(o.ok);
    std::string text(o.bytes.begin(), o.bytes.end());
    // 1e300 has 301 whole digits: sign, digits, point, 17 decimals and NUL make 321 bytes. A wrong
    // size stops the test here, before the substr below counts back from the end.
    ASSERT_EQ(text.size(), 1 + 301 + 1 + 17 + 1u);
    // The double nearest to 1e300 is not exactly that power of ten, so later digits need not be
    // zeros; the comparison stops after the 1 and ten zeros.
    EXPECT_EQ(text.substr(0, 12), "-10000000000");
    // The NUL is appended as a one-character string because a literal compared as text would end
    // before it.
    EXPECT_EQ(text.substr(text.size() - 19), ".00000000000000000" + std::string(1, '\0'));
}

}  // namespace
