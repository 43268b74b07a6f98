/*
 * Converts C floats and doubles for each family of SQL column and compares the exact bytes sent,
 * or the diagnostic when the value does not fit. The table binds without a precision and goes
 * through Check, while the declared decimals go through ConvertDeclared with a precision and
 * scale. Expected decimals are built by Decimal from text with the driver's own packed form, so
 * those rows pin the digits chosen rather than the packing; kDecimal12_5 spells the bytes out. The
 * last test looks at the length and ends of a very long text instead of comparing it whole.
 */
#include <cmath>
#include <limits>

#include "param_cases.h"

using namespace ptest;
namespace diag = vordo::diag;

namespace {

class FloatingConversion : public testing::TestWithParam<Case> {};
TEST_P(FloatingConversion, SendsTheFormOrRefusesTheValue) { Check(GetParam()); }

// 12.5: digits 1, 2, 5 at 15, 14, 13, exponent -14.
const Bytes kDecimal12_5 = Raw({0x00, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12});
// Every ordered comparison with NaN is false, so a range check written as "below the minimum or
// above the maximum" would let it through. That is why NaN has rows of its own for the bit,
// integer, BIGINT and NUMERIC columns.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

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
        // without a precision, the form's sixteen digits
        Case{"TenthToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(0.1), 8, Decimal("0.1"), nullptr},
        Case{"SmallToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(0.0123), 8, Decimal("0.0123"), nullptr},
        Case{"ThirdToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(1.0 / 3), 8, Decimal("0.3333333333333333"), nullptr},
        Case{"SeventeenDigitsToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(0.1 + 0.2), 8, Decimal("0.3"), nullptr},
        Case{"FloatTenthToNumeric", SQL_C_FLOAT, SQL_NUMERIC, Host(0.1f), 4, Decimal("0.1"), nullptr},
        Case{"OneE20ToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(1e20), 8, {}, &diag::kDataOutOfRange},
        Case{"NaNToNumeric", SQL_C_DOUBLE, SQL_NUMERIC, Host(kNaN), 8, {}, &diag::kDataOutOfRange},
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

// Doubles into NUMERIC(12,2), as R's sqlSave and pyodbc's setinputsizes
// bind them: the shortest digits of the double, rounded half away from zero
// to two places; more than ten whole digits are out of range.
TEST(FloatingConversion, DoublesIntoADeclaredDecimal) {
    // 0.015 shows why the shortest digits matter: the stored double lies slightly below 0.015, so
    // rounding its exact value would give 0.01, while rounding the digits "0.015" gives 0.02. With
    // (12,2) ten whole digits remain: 9999999999.99 just fits and 1e10 has eleven. Minus zero and
    // 0.004 both become a plain 0.
    struct Row {
        double value;
        const char* sent;  // nullptr: refused with "22003"
    } rows[] = {
        {-0.01, "-0.01"},
        {0.01, "0.01"},
        {0.0123, "0.01"},
        {0.1, "0.1"},
        {0.05, "0.05"},
        {0.011, "0.01"},
        {0.005, "0.01"},
        {-0.005, "-0.01"},
        {0.015, "0.02"},
        {0.004, "0"},
        {12345.67, "12345.67"},
        {-0.0, "0"},
        {9999999999.99, "9999999999.99"},
        {1e10, nullptr},
        {1e15, nullptr},
        {kNaN, nullptr},
        {std::numeric_limits<double>::infinity(), nullptr},
        {-std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        // NUMERIC and DECIMAL share one form, so each row must give the same result for both.
        for (SQLSMALLINT sqlType : {SQL_NUMERIC, SQL_DECIMAL}) {
            Outcome o = ConvertDeclared(SQL_C_DOUBLE, sqlType, Host(r.value), 12, 2);
            if (r.sent)
                ExpectBytes(o, Decimal(r.sent));
            else
                ExpectDiag(o, diag::kDataOutOfRange);
        }
    }
    // A single through its own shortest digits.
    ExpectBytes(ConvertDeclared(SQL_C_FLOAT, SQL_NUMERIC, Host(0.01f), 12, 2), Decimal("0.01"));
    // Widened to a double, 0.015f is about 0.01499999966 and would round to 0.01. Only the
    // single's own digits, "0.015", give 0.02.
    ExpectBytes(ConvertDeclared(SQL_C_FLOAT, SQL_NUMERIC, Host(0.015f), 12, 2), Decimal("0.02"));
    ExpectDiag(ConvertDeclared(SQL_C_FLOAT, SQL_NUMERIC, Host(1e15f), 12, 2), diag::kDataOutOfRange);
    // Other precisions and scales: (5,0) rounds to whole numbers, (2,2)
    // has no whole digit, and a negative scale counts as none.
    ExpectBytes(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(2.5), 5, 0), Decimal("3"));
    // Halves move away from zero on both sides; rounding to even would give 2 and -2.
    ExpectBytes(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(-2.5), 5, 0), Decimal("-3"));
    ExpectDiag(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(123456.0), 5, 0), diag::kDataOutOfRange);
    // 0.996 has no whole digit itself but rounds to 1.00 at two places, which (2,2) cannot hold.
    // The range therefore has to be checked after rounding, and 0.994 below stays inside it.
    ExpectDiag(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(0.996), 2, 2), diag::kDataOutOfRange);
    ExpectBytes(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(0.994), 2, 2), Decimal("0.99"));
    // Taken literally, a scale of -1 would round to tens and give 10; treated as 0 it gives 7.
    ExpectBytes(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(7.25), 5, -1), Decimal("7"));
    // Wider precisions than the form's sixteen digits keep sixteen.
    ExpectBytes(ConvertDeclared(SQL_C_DOUBLE, SQL_NUMERIC, Host(123456789.123456789), 30, 10),
                Decimal("123456789.1234568"));
}

// The text of the largest magnitudes is whole, however long it is.
TEST(FloatingText, LargeMagnitudesAreNotCut) {
    Outcome o = Convert(SQL_C_DOUBLE, SQL_VARCHAR, Host(-1e300), 8);
    // Stops here on failure, since the checks below need a text to look at.
    ASSERT_TRUE(o.ok);
    std::string text(o.bytes.begin(), o.bytes.end());
    // Sign, 301 whole digits, point, 17 decimals and NUL make 321 bytes. This has to be an ASSERT:
    // for a text shorter than 19 the subtraction below would wrap and substr would throw.
    ASSERT_EQ(text.size(), 1 + 301 + 1 + 17 + 1u);
    // Only the leading digits are compared, because 1e300 has no exact double and its later digits
    // need not be zeros.
    EXPECT_EQ(text.substr(0, 12), "-10000000000");
    // The last 19 characters are the point, seventeen zeros and the NUL. The NUL is added as a
    // separate string because a literal would end at it.
    EXPECT_EQ(text.substr(text.size() - 19), ".00000000000000000" + std::string(1, '\0'));
}

}  // namespace
