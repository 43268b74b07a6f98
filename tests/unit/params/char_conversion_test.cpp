/*
 * Converts character parameters to the form sent for each column type and compares the result byte
 * by byte, or checks which diagnostic refuses the text. The cases form one table that is run
 * through Check; the constants and helpers above it build the byte sequences that several cases
 * share. Numbers are sent in binary, little-endian where Le builds them, and dates and times as
 * fixed-width fields. A separate test handles a time sent to a TIMESTAMP column, because its
 * result depends on the day it runs and cannot stand in a table.
 */
#include "param_cases.h"

#include "types/datetime_text.h"

using namespace ptest;
namespace diag = vordo::diag;

namespace {

// Each case gives the C type, the column type, the input bytes and their length, followed by the
// outcome: either the expected bytes with a null diagnostic, or no bytes with the address of the
// expected diagnostic. SQL_NTS as the length means the text runs to its NUL; a number cuts it, so
// "abcdef" with 3 sends "abc" and a NUL. A NUL before that length also ends the text: "ab\0cd"
// with 5 sends "ab".
class CharConversion : public testing::TestWithParam<Case> {};
// When a text breaks several rules, the table also fixes which refusal wins. For INTEGER,
// "2147483648.5" is out of range and not a lost fraction, because the whole digits are judged
// first; for BIT, "-0.5" is out of range while "0.5" is a fraction. A fraction of zeros is
// accepted, so "3.000" gives 3. The exponent form is accepted for FLOAT, DOUBLE and REAL but is
// non-numeric for the exact types: "1e3" works for REAL and is refused for INTEGER.
TEST_P(CharConversion, SendsTheFormOrRefusesTheText) { Check(GetParam()); }

// Shared by three inputs that must give identical bytes: "12.5", "  +12.50 " and
// "0000000000000000012.5". Blanks, a plus sign, leading zeros and trailing zeros of the fraction
// therefore leave no trace in what is sent. Too many digits are refused in two ways: seventeen
// whole digits are out of range, while sixteen whole digits and one after the point count as
// truncated data.
const Bytes kDecimal12_5 = Raw({0x00, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12});
// Three two-byte fields, low byte first: D1 07 is 0x07D1, or 2001, then month 2 and day 3. A
// timestamp text may go to a DATE column only if nothing is lost, so "2001-02-03 00:00:00" gives
// these bytes and "2001-02-03 04:05:06" is refused. The refusals separate form from value:
// "2001-02-3" is not a date at all, while "2024-02-30" has the right form but names a day that
// does not exist.
const Bytes kDate = Raw({0xD1, 0x07, 0x02, 0x00, 0x03, 0x00});  // 2001-02-03
// Hour, minute and second as two-byte fields, low byte first. Unlike the time of day for a DATE
// column, the date in "1999-12-31 04:05:06" is dropped without complaint when the column is TIME.
// A fraction is not: "04:05:06.5" is refused because the half second has no field to go to.
const Bytes kTime = Raw({0x04, 0x00, 0x05, 0x00, 0x06, 0x00});  // 04:05:06
// Joins six bytes of date, six of time and a four-byte fraction in nanoseconds, 16 bytes in all.
// The fraction is scaled from its position after the point and not read as a plain number: ".25"
// gives 250000000 and ".000001" gives 1000. Nine digits are the limit of that unit, so a 1 in the
// tenth place is refused as a lost fraction. A date without a time fills the last ten bytes with
// zeros.
Bytes Stamp(uint32_t fraction) { return Cat({kDate, kTime, Le(fraction, 4)}); }

// Takes the count from the caller, so bytes behind an embedded NUL stay in the input. The case
// "ab\0cd" needs them: without the "cd" it could not show that the conversion stops at the NUL
// rather than at the given length of 5. The count must not exceed the literal's own size.
Bytes Chars(const char* s, size_t n) { return Bytes(s, s + n); }

// One case a line, as laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, CharConversion,
    testing::Values(
        // character and binary columns
        Case{"AbcNtsToVarchar", SQL_C_CHAR, SQL_VARCHAR, Text("abc"), SQL_NTS, Raw({0x61, 0x62, 0x63, 0x00}), nullptr},
        Case{"LengthCutsTheText", SQL_C_CHAR, SQL_CHAR, Text("abcdef"), 3, TextNul("abc"), nullptr},
        Case{"NulEndsTheText", SQL_C_CHAR, SQL_LONGVARCHAR, Chars("ab\0cd", 5), 5, TextNul("ab"), nullptr},
        Case{"EmptyText", SQL_C_CHAR, SQL_VARCHAR, Text(""), SQL_NTS, Raw({0x00}), nullptr},
        Case{"HalvesPlusZeroToBinary", SQL_C_CHAR, SQL_VARBINARY, Text("J\x7F"), SQL_NTS, Raw({'4', ':', '7', '?'}), nullptr},
        // BIT column
        Case{"OneToBit", SQL_C_CHAR, SQL_BIT, Text("1"), SQL_NTS, Raw({1}), nullptr},
        Case{"LeadingZerosToBit", SQL_C_CHAR, SQL_BIT, Text("000000000000000000000000001"), SQL_NTS, Raw({1}), nullptr},
        Case{"BlanksAndPlusToBit", SQL_C_CHAR, SQL_BIT, Text(" +1 "), SQL_NTS, Raw({1}), nullptr},
        Case{"MinusZeroToBit", SQL_C_CHAR, SQL_BIT, Text("-0"), SQL_NTS, Raw({0}), nullptr},
        Case{"TwoToBit", SQL_C_CHAR, SQL_BIT, Text("2"), SQL_NTS, {}, &diag::kBitOutOfRange},
        Case{"HugeDigitsToBit", SQL_C_CHAR, SQL_BIT, Text("99999999999999999999999"), SQL_NTS, {}, &diag::kBitOutOfRange},
        Case{"OnePointFiveToBit", SQL_C_CHAR, SQL_BIT, Text("1.5"), SQL_NTS, {}, &diag::kFractionalBit},
        Case{"HalfToBit", SQL_C_CHAR, SQL_BIT, Text("0.5"), SQL_NTS, {}, &diag::kFractionalBit},
        Case{"OnePointZeroToBit", SQL_C_CHAR, SQL_BIT, Text("1.0"), SQL_NTS, Raw({1}), nullptr},
        Case{"MinusOneToBit", SQL_C_CHAR, SQL_BIT, Text("-1"), SQL_NTS, {}, &diag::kBitOutOfRange},
        Case{"MinusHalfToBit", SQL_C_CHAR, SQL_BIT, Text("-0.5"), SQL_NTS, {}, &diag::kBitOutOfRange},
        Case{"LettersToBit", SQL_C_CHAR, SQL_BIT, Text("yes"), SQL_NTS, {}, &diag::kNonNumeric},
        // integer columns: a sign, blanks around, each width's limits
        Case{"127ToTiny", SQL_C_CHAR, SQL_TINYINT, Text("127"), SQL_NTS, Raw({0x7F}), nullptr},
        Case{"MinusTwoToTiny", SQL_C_CHAR, SQL_TINYINT, Text("-2"), SQL_NTS, Raw({0xFE}), nullptr},
        Case{"Minus128ToTiny", SQL_C_CHAR, SQL_TINYINT, Text("-128"), SQL_NTS, Raw({0x80}), nullptr},
        Case{"128ToTiny", SQL_C_CHAR, SQL_TINYINT, Text("128"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"Minus129ToTiny", SQL_C_CHAR, SQL_TINYINT, Text("-129"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"LetterToTiny", SQL_C_CHAR, SQL_TINYINT, Text("1x"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"32767ToSmallint", SQL_C_CHAR, SQL_SMALLINT, Text("32767"), SQL_NTS, Le(0x7FFF, 2), nullptr},
        Case{"MinusTwoToSmallint", SQL_C_CHAR, SQL_SMALLINT, Text("-2"), SQL_NTS, Le(0xFFFE, 2), nullptr},
        Case{"Minus32768ToSmallint", SQL_C_CHAR, SQL_SMALLINT, Text("-32768"), SQL_NTS, Le(0x8000, 2), nullptr},
        Case{"32768ToSmallint", SQL_C_CHAR, SQL_SMALLINT, Text("32768"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"Minus32769ToSmallint", SQL_C_CHAR, SQL_SMALLINT, Text("-32769"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"MinusTwoToInteger", SQL_C_CHAR, SQL_INTEGER, Text("-2"), SQL_NTS, Le(0xFFFFFFFE, 4), nullptr},
        Case{"PlusSevenToInteger", SQL_C_CHAR, SQL_INTEGER, Text("+7"), SQL_NTS, Le(7, 4), nullptr},
        Case{"BlanksToInteger", SQL_C_CHAR, SQL_INTEGER, Text("  42  "), SQL_NTS, Le(42, 4), nullptr},
        Case{"MinusZeroToInteger", SQL_C_CHAR, SQL_INTEGER, Text("-0"), SQL_NTS, Le(0, 4), nullptr},
        Case{"ZeroFractionToInteger", SQL_C_CHAR, SQL_INTEGER, Text("3.000"), SQL_NTS, Le(3, 4), nullptr},
        Case{"FractionToInteger", SQL_C_CHAR, SQL_INTEGER, Text("2.5"), SQL_NTS, {}, &diag::kFractionalDigitsLost},
        Case{"ExponentToInteger", SQL_C_CHAR, SQL_INTEGER, Text("1e3"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"EmptyToInteger", SQL_C_CHAR, SQL_INTEGER, Text(""), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"BlankToInteger", SQL_C_CHAR, SQL_INTEGER, Text(" "), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"SignAloneToInteger", SQL_C_CHAR, SQL_INTEGER, Text("-"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"TrailingSignToInteger", SQL_C_CHAR, SQL_INTEGER, Text("1-"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"TwoNumbersToInteger", SQL_C_CHAR, SQL_INTEGER, Text("1 2"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"HexToInteger", SQL_C_CHAR, SQL_INTEGER, Text("0x10"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"TwoSignsToInteger", SQL_C_CHAR, SQL_INTEGER, Text("--1"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"IntMaxToInteger", SQL_C_CHAR, SQL_INTEGER, Text("2147483647"), SQL_NTS, Le(0x7FFFFFFF, 4), nullptr},
        Case{"IntMinToInteger", SQL_C_CHAR, SQL_INTEGER, Text("-2147483648"), SQL_NTS, Le(0x80000000, 4), nullptr},
        Case{"BeyondIntToInteger", SQL_C_CHAR, SQL_INTEGER, Text("2147483648"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"BelowIntToInteger", SQL_C_CHAR, SQL_INTEGER, Text("-2147483649"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"FarBeyondIntToInteger", SQL_C_CHAR, SQL_INTEGER, Text("98765432109876543210987"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"WholeDigitsBeforeFraction", SQL_C_CHAR, SQL_INTEGER, Text("2147483648.5"), SQL_NTS, {}, &diag::kDataOutOfRange},
        // BIGINT, NUMERIC and DECIMAL columns
        Case{"MinusOneToBigint", SQL_C_CHAR, SQL_BIGINT, Text("-1"), SQL_NTS, BigInt(32768, 0, 0, 1, 1), nullptr},
        Case{"PlusAndBlanksToBigint", SQL_C_CHAR, SQL_BIGINT, Text(" +42 "), SQL_NTS, BigInt(0, 0, 0, 42, 0), nullptr},
        Case{"MaxToBigint", SQL_C_CHAR, SQL_BIGINT, Text("9223372036854775807"), SQL_NTS, BigInt(0x7FFF, 0xFFFF, 0xFFFF, 0xFFFF, 0), nullptr},
        Case{"MinToBigint", SQL_C_CHAR, SQL_BIGINT, Text("-9223372036854775808"), SQL_NTS, BigInt(0x8000, 0, 0, 0, 1), nullptr},
        Case{"BelowMinToBigint", SQL_C_CHAR, SQL_BIGINT, Text("-9223372036854775809"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"BeyondSixtyFourBitsToBigint", SQL_C_CHAR, SQL_BIGINT, Text("18446744073709551616"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"TooLongToBigint", SQL_C_CHAR, SQL_BIGINT, Text("123456789012345678901"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"FractionToBigint", SQL_C_CHAR, SQL_BIGINT, Text("7.5"), SQL_NTS, {}, &diag::kFractionalDigitsLost},
        Case{"LetterToBigint", SQL_C_CHAR, SQL_BIGINT, Text("12a"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"TwelveAndAHalfToNumeric", SQL_C_CHAR, SQL_NUMERIC, Text("12.5"), SQL_NTS, kDecimal12_5, nullptr},
        Case{"BlanksAndPlusToNumeric", SQL_C_CHAR, SQL_NUMERIC, Text("  +12.50 "), SQL_NTS, kDecimal12_5, nullptr},
        Case{"LeadingZerosToNumeric", SQL_C_CHAR, SQL_NUMERIC, Text("0000000000000000012.5"), SQL_NTS, kDecimal12_5, nullptr},
        Case{"MinusZeroToNumeric", SQL_C_CHAR, SQL_NUMERIC, Text("-0"), SQL_NTS, Raw({0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), nullptr},
        Case{"SeventeenDigitsToDecimal", SQL_C_CHAR, SQL_DECIMAL, Text("12345678901234567"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"SeventeenFigures", SQL_C_CHAR, SQL_DECIMAL, Text("1234567890123456.7"), SQL_NTS, {}, &diag::kDataTruncated},
        Case{"ExponentToNumeric", SQL_C_CHAR, SQL_NUMERIC, Text("1.5e3"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"TwoPointsToNumeric", SQL_C_CHAR, SQL_NUMERIC, Text("1.2.3"), SQL_NTS, {}, &diag::kNonNumeric},
        // FLOAT, DOUBLE and REAL columns: the exponent form too
        Case{"TextToDouble", SQL_C_CHAR, SQL_DOUBLE, Text("1.25"), SQL_NTS, LeDouble(1.25), nullptr},
        Case{"PlusSignToFloat", SQL_C_CHAR, SQL_FLOAT, Text("+2"), SQL_NTS, LeDouble(2.0), nullptr},
        Case{"LeadingPointToDouble", SQL_C_CHAR, SQL_DOUBLE, Text("-.5"), SQL_NTS, LeDouble(-0.5), nullptr},
        Case{"ExponentToDouble", SQL_C_CHAR, SQL_DOUBLE, Text("1e5"), SQL_NTS, LeDouble(1e5), nullptr},
        Case{"BlanksAndExponentToDouble", SQL_C_CHAR, SQL_DOUBLE, Text(" -2.5E-3 "), SQL_NTS, LeDouble(-2.5e-3), nullptr},
        Case{"BeyondDoubleToDouble", SQL_C_CHAR, SQL_DOUBLE, Text(("1" + std::string(400, '0')).c_str()), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"ExponentBeyondDouble", SQL_C_CHAR, SQL_DOUBLE, Text("1e309"), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"UnderflowToDouble", SQL_C_CHAR, SQL_DOUBLE, Text(("." + std::string(400, '0') + "1").c_str()), SQL_NTS, LeDouble(0.0), nullptr},
        Case{"SignAloneToDouble", SQL_C_CHAR, SQL_DOUBLE, Text("-"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"InfinityToDouble", SQL_C_CHAR, SQL_DOUBLE, Text("inf"), SQL_NTS, {}, &diag::kNonNumeric},
        Case{"HalfToReal", SQL_C_CHAR, SQL_REAL, Text("0.5"), SQL_NTS, LeSingle(0.5f), nullptr},
        Case{"ExponentToReal", SQL_C_CHAR, SQL_REAL, Text("1e3"), SQL_NTS, LeSingle(1000.0f), nullptr},
        Case{"BeyondSingleToReal", SQL_C_CHAR, SQL_REAL, Text(("4" + std::string(38, '0')).c_str()), SQL_NTS, {}, &diag::kDataOutOfRange},
        Case{"LettersToReal", SQL_C_CHAR, SQL_REAL, Text("1f"), SQL_NTS, {}, &diag::kNonNumeric},
        // date and time columns: the literals and their escapes
        Case{"DateText", SQL_C_CHAR, SQL_DATE, Text("2001-02-03"), SQL_NTS, kDate, nullptr},
        Case{"DateEscape", SQL_C_CHAR, SQL_DATE, Text(" {d '2001-02-03'} "), SQL_NTS, kDate, nullptr},
        Case{"MidnightToDate", SQL_C_CHAR, SQL_DATE, Text("2001-02-03 00:00:00"), SQL_NTS, kDate, nullptr},
        Case{"TimeOfDayToDate", SQL_C_CHAR, SQL_DATE, Text("2001-02-03 04:05:06"), SQL_NTS, {}, &diag::kTimeLost},
        Case{"EmptyToDate", SQL_C_CHAR, SQL_DATE, Text(""), SQL_NTS, {}, &diag::kNotADate},
        Case{"LettersToDate", SQL_C_CHAR, SQL_DATE, Text("abc"), SQL_NTS, {}, &diag::kNotADate},
        Case{"OtherSeparatorsToDate", SQL_C_CHAR, SQL_DATE, Text("2001/2x/x3"), SQL_NTS, {}, &diag::kNotADate},
        Case{"ShortDateText", SQL_C_CHAR, SQL_DATE, Text("2001-02-3"), SQL_NTS, {}, &diag::kNotADate},
        Case{"TimeToDate", SQL_C_CHAR, SQL_DATE, Text("04:05:06"), SQL_NTS, {}, &diag::kNotADate},
        Case{"NoSuchDay", SQL_C_CHAR, SQL_DATE, Text("2024-02-30"), SQL_NTS, {}, &diag::kCantConvertDate},
        Case{"NoSuchMonth", SQL_C_CHAR, SQL_DATE, Text("2024-13-01"), SQL_NTS, {}, &diag::kCantConvertDate},
        Case{"TimeText", SQL_C_CHAR, SQL_TIME, Text("04:05:06"), SQL_NTS, kTime, nullptr},
        Case{"TimeEscape", SQL_C_CHAR, SQL_TIME, Text("{t '04:05:06'}"), SQL_NTS, kTime, nullptr},
        Case{"TimestampToTime", SQL_C_CHAR, SQL_TIME, Text("1999-12-31 04:05:06"), SQL_NTS, kTime, nullptr},
        Case{"TimeFractionToTime", SQL_C_CHAR, SQL_TIME, Text("04:05:06.5"), SQL_NTS, {}, &diag::kFractionLost},
        Case{"SuffixToTime", SQL_C_CHAR, SQL_TIME, Text("04:05:06Z"), SQL_NTS, {}, &diag::kNotATime},
        Case{"ShortTimeText", SQL_C_CHAR, SQL_TIME, Text("4:05:06"), SQL_NTS, {}, &diag::kNotATime},
        Case{"DateToTime", SQL_C_CHAR, SQL_TIME, Text("2001-02-03"), SQL_NTS, {}, &diag::kNotATime},
        Case{"NoSuchHour", SQL_C_CHAR, SQL_TIME, Text("24:00:00"), SQL_NTS, {}, &diag::kCantConvertTime},
        Case{"TimestampText", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05:06"), SQL_NTS, Stamp(0), nullptr},
        Case{"TimestampEscape", SQL_C_CHAR, SQL_TIMESTAMP, Text("{ts '2001-02-03 04:05:06'}"), SQL_NTS, Stamp(0), nullptr},
        Case{"TimestampFraction25", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05:06.25"), SQL_NTS, Stamp(250000000), nullptr},
        Case{"TimestampNanoseconds", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05:06.123456789"), SQL_NTS, Stamp(123456789), nullptr},
        Case{"TimestampMicroseconds", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05:06.000001"), SQL_NTS, Stamp(1000), nullptr},
        Case{"TimestampBelowNanoseconds", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05:06.0000000001"), SQL_NTS, {}, &diag::kFractionLost},
        Case{"DateToTimestamp", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03"), SQL_NTS, Cat({kDate, Le(0, 6), Le(0, 4)}), nullptr},
        Case{"ShortTimestampText", SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05"), SQL_NTS, {}, &diag::kNotATimestamp},
        Case{"EmptyToTimestamp", SQL_C_CHAR, SQL_TIMESTAMP, Text(""), SQL_NTS, {}, &diag::kNotATimestamp},
        Case{"NoSuchDayToTimestamp", SQL_C_CHAR, SQL_TIMESTAMP, Text("2023-02-29 00:00:00"), SQL_NTS, {}, &diag::kCantConvertDate},
        Case{"NoSuchMinuteToTimestamp", SQL_C_CHAR, SQL_TIMESTAMP, Text("2023-02-28 00:60:00"), SQL_NTS, {}, &diag::kCantConvertTime}),
    CaseName);
// clang-format on

// A time of day for a TIMESTAMP column is sent with today's date.
TEST(CharConversionToday, TimeTextToTimestamp) {
    // The day is read both before and after the conversion because midnight may pass in between.
    // With a single reading the test would fail on a run that crosses from one day into the next.
    TIMESTAMP_STRUCT before = {}, after = {};
    vordo::Today(&before);
    // Uses the escape form of the same time that kTime holds, so only the date part of the result
    // is unknown beforehand.
    Outcome o = Convert(SQL_C_CHAR, SQL_TIMESTAMP, Text("{t '04:05:06'}"), SQL_NTS);
    vordo::Today(&after);
    // Builds the bytes expected for a given day in the layout that Stamp produces: year, month and
    // day in two bytes each, then the fixed time and a zero fraction. Only the date fields of the
    // argument are used, so whatever Today leaves in the others does not matter.
    auto stamp = [](const TIMESTAMP_STRUCT& day) {
        return Cat({Le(uint16_t(day.year), 2), Le(day.month, 2), Le(day.day, 2), kTime, Le(0, 4)});
    };
    // Stops here on a refusal and prints its state, since comparing bytes would then say nothing
    // about the cause.
    ASSERT_TRUE(o.ok) << o.state;
    // On an ordinary run both candidates are equal. If midnight fell between the two readings, the
    // conversion saw one of the two days, and either is correct.
    EXPECT_TRUE(o.bytes == stamp(before) || o.bytes == stamp(after));
}

}  // namespace
