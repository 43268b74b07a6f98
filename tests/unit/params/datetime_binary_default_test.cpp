/*
 * Converts date and time structures, raw binary data and values bound as SQL_C_DEFAULT, and
 * compares the bytes to be sent or the diagnostic. The builders Date, Time and Stamp make the
 * structures as an application would bind them, while the constants hold the bytes expected in
 * return. Three tables of Case rows run through Check, where a null diagnostic means success. The
 * last test builds its records itself, because its values must end exactly where readable memory
 * ends.
 */
#include "param_cases.h"
#include "peer/guarded_page.h"

using namespace ptest;
namespace diag = vordo::diag;

namespace {

const Bytes kDate = Raw({0xD1, 0x07, 0x02, 0x00, 0x03, 0x00});  // 2001-02-03
const Bytes kTime = Raw({0x04, 0x00, 0x05, 0x00, 0x06, 0x00});  // 04:05:06
// Stands for the half of a timestamp that the source cannot supply: a date gives a zero time, and
// a time gives a zero date.
const Bytes kNoDate = Raw({0, 0, 0, 0, 0, 0});
// Copied from kNoDate, so it has to stay below it: objects in one file are initialized in the
// order they are written.
const Bytes kNoTime = kNoDate;
const Bytes kDecimal12_5 = Raw({0x00, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12});

Bytes Date(SQLSMALLINT y, SQLUSMALLINT m, SQLUSMALLINT d) { return Host(DATE_STRUCT{y, m, d}); }
Bytes Time(SQLUSMALLINT h, SQLUSMALLINT m, SQLUSMALLINT s) { return Host(TIME_STRUCT{h, m, s}); }
// The date is fixed to match kDate, leaving only the time to vary. The fraction f is in billionths
// of a second.
Bytes Stamp(SQLUSMALLINT h, SQLUSMALLINT mi, SQLUSMALLINT s, SQLUINTEGER f) {
    return Host(TIMESTAMP_STRUCT{2001, 2, 3, h, mi, s, f});
}

// A conversion that would lose part of the time is refused. A timestamp goes to a DATE column only
// at exact midnight, since even a fraction of 5 gives kTimeLost. Going to TIME it may drop its
// date, but a fraction of 1 is refused with kFractionLost.
class DateTimeConversion : public testing::TestWithParam<Case> {};
TEST_P(DateTimeConversion, SendsTheFormOrRefusesTheValue) { Check(GetParam()); }

// The indicators 6 and 16 are the sizes of the structures. As text, a fraction is written with
// three, six or nine digits, the fewest that lose nothing: 500000000 gives ".500", 1000 gives
// ".000001", and zero leaves out the point as well. A year fills four places including its sign,
// so -5 becomes "-005".
INSTANTIATE_TEST_SUITE_P(
    Table, DateTimeConversion,
    testing::Values(
        Case{"DateToChar", SQL_C_DATE, SQL_CHAR, Date(2001, 2, 3), 6, TextNul("2001-02-03"), nullptr},
        Case{"NegativeYearToChar", SQL_C_DATE, SQL_VARCHAR, Date(-5, 2, 3), 6, TextNul("-005-02-03"), nullptr},
        Case{"DateToDate", SQL_C_DATE, SQL_DATE, Date(2001, 2, 3), 6, kDate, nullptr},
        Case{"DateToTimestamp", SQL_C_DATE, SQL_TIMESTAMP, Date(2001, 2, 3), 6, Cat({kDate, kNoTime, Le(0, 4)}),
             nullptr},
        Case{"TimeToChar", SQL_C_TIME, SQL_LONGVARCHAR, Time(4, 5, 6), 6, TextNul("04:05:06"), nullptr},
        Case{"TimeToTime", SQL_C_TIME, SQL_TIME, Time(4, 5, 6), 6, kTime, nullptr},
        Case{"TimeToTimestamp", SQL_C_TIME, SQL_TIMESTAMP, Time(4, 5, 6), 6, Cat({kNoDate, kTime, Le(0, 4)}), nullptr},
        Case{"TimestampWithTimeToDate", SQL_C_TIMESTAMP, SQL_DATE, Stamp(4, 5, 6, 0), 16, {}, &diag::kTimeLost},
        Case{"TimestampWithFractionToDate", SQL_C_TIMESTAMP, SQL_DATE, Stamp(0, 0, 0, 5), 16, {}, &diag::kTimeLost},
        Case{"MidnightToDate", SQL_C_TIMESTAMP, SQL_DATE, Stamp(0, 0, 0, 0), 16, kDate, nullptr},
        Case{"TimestampToTime", SQL_C_TIMESTAMP, SQL_TIME, Stamp(4, 5, 6, 0), 16, kTime, nullptr},
        Case{"TimestampWithFractionToTime", SQL_C_TIMESTAMP, SQL_TIME, Stamp(4, 5, 6, 1), 16, {}, &diag::kFractionLost},
        Case{"TimestampToTimestamp", SQL_C_TIMESTAMP, SQL_TIMESTAMP, Stamp(4, 5, 6, 123456789), 16,
             Cat({kDate, kTime, Le(123456789, 4)}), nullptr},
        Case{"TimestampNoFractionText", SQL_C_TIMESTAMP, SQL_CHAR, Stamp(4, 5, 6, 0), 16,
             TextNul("2001-02-03 04:05:06"), nullptr},
        Case{"TimestampNineDigits", SQL_C_TIMESTAMP, SQL_CHAR, Stamp(4, 5, 6, 123456789), 16,
             TextNul("2001-02-03 04:05:06.123456789"), nullptr},
        Case{"TimestampThreeDigits", SQL_C_TIMESTAMP, SQL_CHAR, Stamp(4, 5, 6, 500000000), 16,
             TextNul("2001-02-03 04:05:06.500"), nullptr},
        Case{"TimestampSixDigits", SQL_C_TIMESTAMP, SQL_VARCHAR, Stamp(4, 5, 6, 1000), 16,
             TextNul("2001-02-03 04:05:06.000001"), nullptr},
        Case{"DateToInteger", SQL_C_DATE, SQL_INTEGER, Date(2001, 2, 3), 6, {}, &diag::kConversionNotSupported},
        Case{"DateToTime", SQL_C_DATE, SQL_TIME, Date(2001, 2, 3), 6, {}, &diag::kConversionNotSupported},
        Case{"TimeToDate", SQL_C_TIME, SQL_DATE, Time(4, 5, 6), 6, {}, &diag::kConversionNotSupported}),
    CaseName);

// Binary data goes out as it is, so for a fixed-size column its length must equal the native
// length: 4 for INTEGER, 10 for BIGINT, 12 for NUMERIC. Three and five bytes are both refused for
// INTEGER, as nothing is filled up or cut.
class BinaryConversion : public testing::TestWithParam<Case> {};
TEST_P(BinaryConversion, SendsTheBytesOrRefusesTheLength) { Check(GetParam()); }

// Columns of variable length take any count, zero included. A character column gets a NUL added
// after the last byte, and a NUL inside the data does not end it, so 'a', 0, 'b' is sent as four
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, BinaryConversion,
    testing::Values(
        Case{"ThreeBytesToInteger", SQL_C_BINARY, SQL_INTEGER, Raw({1, 2, 3}), 3, {}, &diag::kBinaryLength},
        Case{"FourBytesToInteger", SQL_C_BINARY, SQL_INTEGER, Raw({1, 2, 3, 4}), 4, Raw({1, 2, 3, 4}), nullptr},
        Case{"FiveBytesToInteger", SQL_C_BINARY, SQL_INTEGER, Raw({1, 2, 3, 4, 5}), 5, {}, &diag::kBinaryLength},
        Case{"TenBytesToBigint", SQL_C_BINARY, SQL_BIGINT, Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 10,
             Raw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), nullptr},
        Case{"TwelveBytesToNumeric", SQL_C_BINARY, SQL_NUMERIC, kDecimal12_5, 12, kDecimal12_5, nullptr},
        Case{"SixBytesToTimestamp", SQL_C_BINARY, SQL_TIMESTAMP, kDate, 6, {}, &diag::kBinaryLength},
        Case{"BytesToVarbinary", SQL_C_BINARY, SQL_VARBINARY, Raw({0, 1, 0}), 3, Raw({0, 1, 0}), nullptr},
        Case{"NoBytesToBinary", SQL_C_BINARY, SQL_LONGVARBINARY, Raw({7}), 0, Raw({}), nullptr},
        Case{"BytesToCharGetANul", SQL_C_BINARY, SQL_CHAR, Raw({'a', 0, 'b'}), 3, Raw({'a', 0, 'b', 0}), nullptr}),
    CaseName);

// With SQL_C_DEFAULT the SQL type decides how the bound bytes are read. BIGINT, NUMERIC and
// DECIMAL are read as text, the other numbers and the date types in their binary form.
class DefaultConversion : public testing::TestWithParam<Case> {};
TEST_P(DefaultConversion, ReadsTheSqlTypesOwnForm) { Check(GetParam()); }

// BIGINT reports both letters and too many digits as kCantConvertNumeric here, whereas SQL_C_CHAR
// text has a separate diagnostic for each. DECIMAL keeps kNonNumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultConversion,
    testing::Values(
        Case{"Bit", SQL_C_DEFAULT, SQL_BIT, Raw({1}), 1, Raw({1}), nullptr},
        Case{"TinyInt", SQL_C_DEFAULT, SQL_TINYINT, Raw({0x9C}), 1, Raw({0x9C}), nullptr},
        Case{"SmallInt", SQL_C_DEFAULT, SQL_SMALLINT, Host<int16_t>(-2), 2, Le(0xFFFE, 2), nullptr},
        Case{"Integer", SQL_C_DEFAULT, SQL_INTEGER, Host<int32_t>(5), 4, Le(5, 4), nullptr},
        Case{"Real", SQL_C_DEFAULT, SQL_REAL, Host(1.5f), 4, LeSingle(1.5f), nullptr},
        Case{"Double", SQL_C_DEFAULT, SQL_DOUBLE, Host(1.5), 8, LeDouble(1.5), nullptr},
        Case{"Float", SQL_C_DEFAULT, SQL_FLOAT, Host(-2.0), 8, LeDouble(-2.0), nullptr},
        Case{"Date", SQL_C_DEFAULT, SQL_DATE, Date(2001, 2, 3), 6, kDate, nullptr},
        Case{"Time", SQL_C_DEFAULT, SQL_TIME, Time(4, 5, 6), 6, kTime, nullptr},
        Case{"Timestamp", SQL_C_DEFAULT, SQL_TIMESTAMP, Stamp(4, 5, 6, 7), 16, Cat({kDate, kTime, Le(7, 4)}), nullptr},
        Case{"Varbinary", SQL_C_DEFAULT, SQL_VARBINARY, Raw({0, 9, 0}), 3, Raw({0, 9, 0}), nullptr},
        Case{"Varchar", SQL_C_DEFAULT, SQL_VARCHAR, Text("abc"), SQL_NTS, TextNul("abc"), nullptr},
        Case{"BigintText", SQL_C_DEFAULT, SQL_BIGINT, Text("-1"), SQL_NTS, BigInt(32768, 0, 0, 1, 1), nullptr},
        Case{"BigintLetters", SQL_C_DEFAULT, SQL_BIGINT, Text("12x"), SQL_NTS, {}, &diag::kCantConvertNumeric},
        Case{"BigintTooLong",
             SQL_C_DEFAULT,
             SQL_BIGINT,
             Text("123456789012345678901"),
             SQL_NTS,
             {},
             &diag::kCantConvertNumeric},
        Case{"NumericText", SQL_C_DEFAULT, SQL_NUMERIC, Text("12.5"), SQL_NTS, kDecimal12_5, nullptr},
        Case{"DecimalLetters", SQL_C_DEFAULT, SQL_DECIMAL, Text("1,5"), SQL_NTS, {}, &diag::kNonNumeric}),
    CaseName);

// A fixed-size value under SQL_C_DEFAULT has no terminator: with no length
// pointer or SQL_NTS it is read at its own size, never measured. The value
// ends where readable memory ends and has no zero byte, so a scan for a
// terminator faults in every build.
TEST(DefaultConversion, FixedSizeValuesAreNeverScannedForATerminator) {
    // The size of each value as the application stores it, which is also how many bytes are
    // expected back.
    const struct {
        SQLSMALLINT sqlType;
        size_t size;
    } types[] = {{SQL_BIT, 1},   {SQL_TINYINT, 1}, {SQL_SMALLINT, 2}, {SQL_INTEGER, 4}, {SQL_REAL, 4},
                 {SQL_FLOAT, 8}, {SQL_DOUBLE, 8},  {SQL_DATE, 6},     {SQL_TIME, 6},    {SQL_TIMESTAMP, 16}};
    vpeer::GuardedPage page;
    // Has to stop the test, since without the page there is nowhere to place the values.
    ASSERT_TRUE(page.Ready());
    for (const auto& t : types) {
        // A BIT byte goes unchanged; every other form is the value's own bytes.
        Bytes value(t.size, t.sqlType == SQL_BIT ? 0x01 : 0x11);
        // The start depends on the size, so each type is placed anew with its last byte at the end
        // of the page.
        void* at = page.PlaceAtEnd(value.data(), value.size());
        for (bool withNts : {false, true}) {
            SCOPED_TRACE(testing::Message() << "SQL type " << t.sqlType << (withNts ? " SQL_NTS" : " no length"));
            // Declared outside the record's own arguments because the record keeps its address
            // until the conversion.
            SQLLEN nts = SQL_NTS;
            vordo::BoundParameter p(SQL_C_DEFAULT, withNts ? &nts : nullptr, at, 1, 0, SQL_PARAM_INPUT, 0, t.sqlType,
                                    0);
            // The result must equal the input byte for byte. A month of 0x1111 passes too, so date
            // and time fields are not checked for range on this route.
            ExpectBytes(ConvertRecord(p), value);
        }
    }
}

}  // namespace
