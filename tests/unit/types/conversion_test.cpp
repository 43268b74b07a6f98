// Each rule of the conversion grid through the typed values, with guard
// bytes around the application's buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "types/conversion_report.h"
#include "types/datetime_text.h"
#include "unit/types/value_fixture.h"

using namespace vtypes;
using namespace vordo;

namespace {

// Preset in the length output before a conversion, so that finding it afterwards means nothing was
// written. It is negative, and the lengths the grid expects to be written are all positive, so the
// two cannot be confused.
constexpr SQLLEN kUntouched = SQL_NO_TOTAL;
// A nonzero fill matters because text conversions end with a NUL: a terminator written one byte
// too far would not show in an area filled with zeros.
constexpr uint8_t kGuard = 0xAB;

// One row of the grid: a column and its stored bytes, the conversion asked for, and what must come
// out. The data has the form the column stores, so a VARBINARY of three bytes is {3, 'A', 'B',
// 'C'} and a LONGVARBINARY starts with a four-byte count. The expected lengths leave those counts
// out.
struct Case {
    const char* name;
    Column column;
    Bytes data;
    ConversionTarget target;
    // Rows with a fixed-size target put 0 here, and the grid replaces it by the target's size. For
    // CHAR and BINARY a 0 is meant as it stands: "varchar 0 bytes" has no room even for the NUL
    // and is CONV_TRUNCATED with nothing written.
    SQLLEN bufferLength;  // for CHAR and BINARY; the fixed-size targets get room
    // The fine outcome, as ConvertDetailed returns it. What Convert must return is derived from it
    // with CoarseOutcome, so a row states only one.
    int result;
    // The length of the whole value without the NUL, even where less was delivered: 123.456 cut to
    // "123." in 5 bytes still reports 7. Some refusals report it too, so that 42 in 2 bytes gives
    // 2, while a date that does not fit leaves it alone.
    SQLLEN length;  // kUntouched: the length output is not written
    // The terminating NUL counts here although it does not in length: "char padding" lists 11
    // bytes for a length of 10. An empty list means that not one byte of the buffer may change.
    Bytes written;  // the bytes at the start of the buffer; the rest untouched
};

// For the fixed-size types the second number is also the length the grid expects from kToBinary,
// such as 4 for INTEGER, 12 for NUMERIC and 16 for TIMESTAMP.
const Column kInteger{SQL_INTEGER, 4, 10};
const Column kSmallInt{SQL_SMALLINT, 2, 5};
const Column kTinyInt{SQL_TINYINT, 1, 3};
// A stored byte other than 0 or 1 is treated in two ways: as text 5 reads "1", but 200 goes
// unchanged to the tinyint, short and bit targets.
const Column kBit{SQL_BIT, 1, 1};
// The bytes are sign and magnitude, not two's complement: kToBinary gives -42 as
// 0x800000000000002A, with the top bit for the sign and 42 below it. Code that reads them as an
// int64_t would get a different number.
const Column kBigInt{SQL_BIGINT, 8, 19};
// Text shows the single that is stored, not the decimal it came from: 0.1f reads "0.10000000149".
// Widening to double is exact and gives double(0.1f), which is not 0.1.
const Column kReal{SQL_REAL, 4, 7};
// SQL_FLOAT holds eight bytes like SQL_DOUBLE, so narrowing to kToFloat can lose digits: 0.1 is
// delivered with CONV_TRUNCATED, -1.5 is exact and CONV_OK, and 1e39 is beyond a float and
// refused.
const Column kFloat{SQL_FLOAT, 8, 15};
const Column kDouble{SQL_DOUBLE, 8, 15};
// The 64-bit targets must not go through a double: 9007199254740993 is 2^53 + 1, which a double
// would round to 9007199254740992, and the grid expects it exactly.
const Column kNumeric{SQL_NUMERIC, 12, 15};
const Column kDecimal{SQL_DECIMAL, 12, 15};
// The NUL takes one byte of the application's buffer, so "abc" in 3 bytes is cut to "ab" and
// reports the full length of 3.
const Column kVarChar{SQL_VARCHAR, 30, 30};
const Column kLongVarChar{SQL_LONGVARCHAR, 1000, 1000};
// A value shorter than the column is filled up with zero bytes, and they count as data: "ab"
// reports 10, not 2. When a number is parsed they end the text, so "42" still converts to 42.
const Column kChar10{SQL_CHAR, 10, 10};
const Column kChar30{SQL_CHAR, 30, 30};
// BINARY is stored without a length in front, as the column's size gives it. As text it is whole
// or refused, so four bytes need a buffer of five.
const Column kBinary4{SQL_BINARY, 4, 4};
const Column kVarBinary{SQL_VARBINARY, 20, 20};
// Unlike BINARY and VARBINARY, the long type may be cut as text: four bytes into a buffer of 4
// give three and a NUL, with CONV_TRUNCATED.
const Column kLongVarBinary{SQL_LONGVARBINARY, 1000, 1000};
// For the three date and time columns the last number is the length of the text without a
// fraction: 10 for 2001-02-03, 8 for 08:30:00 and 19 for both joined by a blank. The buffer needs
// one byte more for the NUL.
const Column kDate{SQL_DATE, 6, 10};
const Column kTime{SQL_TIME, 6, 8};
// The fraction counts nanoseconds and is written with three, six or nine digits: 500000000 gives
// ".500" and a length of 23, 1000 gives ".000001" and 26, 123456789 gives all nine and 29.
const Column kTimestamp{SQL_TIMESTAMP, 16, 19};

// The casts are required, since an int variable may not be narrowed to a 16-bit field inside
// braces. The year is the only signed field, which leaves room for years before zero.
DATE_STRUCT D(int y, int m, int d) { return {SQLSMALLINT(y), SQLUSMALLINT(m), SQLUSMALLINT(d)}; }
TIME_STRUCT T(int h, int m, int s) { return {SQLUSMALLINT(h), SQLUSMALLINT(m), SQLUSMALLINT(s)}; }
// f is in nanoseconds, so half a second is 500000000. It is a uint32_t, as wide as the struct's
// field, and so needs no cast.
TIMESTAMP_STRUCT TS(int y, int mo, int d, int h, int mi, int s, uint32_t f) {
    return {SQLSMALLINT(y), SQLUSMALLINT(mo), SQLUSMALLINT(d), SQLUSMALLINT(h), SQLUSMALLINT(mi), SQLUSMALLINT(s), f};
}

// The same value can end differently by column type, so a row does not carry over to another
// column. -128 to kToTinyInt is CONV_OK from INTEGER and NUMERIC but CONV_LOST from BIGINT, which
// stops at -127; 0.1 to kToFloat is CONV_TRUNCATED from FLOAT but CONV_OK from VARCHAR.
// CONV_FRACTION still delivers, cut toward zero: 2.5 gives 2 and -2.5 gives -2. For unsigned
// targets the sign is judged before the cut, so -0.5 is refused and not delivered as 0.
const Case kCases[] = {
    // text: integers whole or refused, with the length also on refusal
    {"integer 42, 3 bytes", kInteger, I32(42), kToChar, 3, CONV_OK, 2, Txt("42")},
    {"integer 42, 2 bytes", kInteger, I32(42), kToChar, 2, CONV_LOST, 2, {}},
    {"integer min", kInteger, I32(INT32_MIN), kToChar, 12, CONV_OK, 11, Txt("-2147483648")},
    {"smallint -5", kSmallInt, I16(-5), kToChar, 3, CONV_OK, 2, Txt("-5")},
    {"tinyint -128", kTinyInt, I8(-128), kToChar, 4, CONV_LOST, 4, {}},
    {"bit 5 reads 1", kBit, {5}, kToChar, 2, CONV_OK, 1, Txt("1")},
    {"bit 0", kBit, {0}, kToChar, 2, CONV_OK, 1, Txt("0")},
    {"bit, 1 byte", kBit, {1}, kToChar, 1, CONV_LOST, kUntouched, {}},
    // text: floating values cut when the digits before the point fit
    {"float 123.456, 8 bytes", kFloat, F64(123.456), kToChar, 8, CONV_OK, 7, Txt("123.456")},
    {"float 123.456, 5 bytes", kFloat, F64(123.456), kToChar, 5, CONV_TRUNCATED, 7, Txt("123.")},
    {"float 123.456, 4 bytes", kFloat, F64(123.456), kToChar, 4, CONV_TRUNCATED, 7, Txt("123")},
    {"float 123.456, 3 bytes", kFloat, F64(123.456), kToChar, 3, CONV_LOST, 7, {}},
    {"double column", kDouble, F64(-2.5), kToChar, 10, CONV_OK, 4, Txt("-2.5")},
    {"real 0.1", kReal, F32(0.1f), kToChar, 20, CONV_OK, 13, Txt("0.10000000149")},
    // an exponent form is whole or refused: any cut changes the number
    {"float 1e20", kFloat, F64(1e20), kToChar, 30, CONV_OK, 5, Txt("1E+20")},
    {"float 1e20, 5 bytes", kFloat, F64(1e20), kToChar, 5, CONV_LOST, 5, {}},
    {"float 1e300, 7 bytes", kFloat, F64(1e300), kToChar, 7, CONV_OK, 6, Txt("1E+300")},
    {"double -2.5e-300, 10 bytes", kDouble, F64(-2.5e-300), kToChar, 10, CONV_OK, 9, Txt("-2.5E-300")},
    {"double -2.5e-300, 9 bytes", kDouble, F64(-2.5e-300), kToChar, 9, CONV_LOST, 9, {}},
    {"double 1e21", kDouble, F64(1e21), kToChar, 30, CONV_OK, 5, Txt("1E+21")},
    {"double -1.5e-10", kDouble, F64(-1.5e-10), kToChar, 30, CONV_OK, 8, Txt("-1.5E-10")},
    {"real 1e-10", kReal, F32(1e-10f), kToChar, 30, CONV_OK, 17, Txt("1.00000001335E-10")},
    {"real -3e38", kReal, F32(-3e38f), kToChar, 30, CONV_OK, 17, Txt("-3.0000000055E+38")},
    // fixed notation up to the line, cut after the point as before
    {"double 1e-5, 4 bytes", kDouble, F64(1e-5), kToChar, 4, CONV_TRUNCATED, 7, Txt("0.0")},
    {"double 9999999999990000", kDouble, F64(9999999999990000.0), kToChar, 17, CONV_OK, 16, Txt("9999999999990000")},
    {"double 9999999999990000, 16 bytes", kDouble, F64(9999999999990000.0), kToChar, 16, CONV_LOST, 16, {}},
    // text: exact for BIGINT and NUMERIC
    {"bigint 16 digits", kBigInt, Big(1234567890123456), kToChar, 30, CONV_OK, 16, Txt("1234567890123456")},
    {"bigint min", kBigInt, Big(INT64_MIN), kToChar, 30, CONV_OK, 20, Txt("-9223372036854775808")},
    {"bigint -42, 3 bytes", kBigInt, Big(-42), kToChar, 3, CONV_LOST, 3, {}},
    {"numeric -12.5", kNumeric, Num("-12.5"), kToChar, 10, CONV_OK, 5, Txt("-12.5")},
    {"numeric wire 123.45",
     kNumeric,
     {0x00, 0xFE, 0x45, 0x23, 0x01, 0, 0, 0, 0, 0},
     kToChar,
     10,
     CONV_OK,
     6,
     Txt("123.45")},
    {"numeric 15 digits", kNumeric, Num("1234567890123.45"), kToChar, 20, CONV_OK, 16, Txt("1234567890123.45")},
    {"numeric cut after point", kNumeric, Num("1234567890123.45"), kToChar, 15, CONV_TRUNCATED, 16,
     Txt("1234567890123.")},
    {"numeric before point", kNumeric, Num("1234567890123.45"), kToChar, 13, CONV_LOST, 16, {}},
    {"decimal column", kDecimal, Num("0.001"), kToChar, 10, CONV_OK, 5, Txt("0.001")},
    // text: characters cut with a NUL, the full length always
    {"char padding", kChar10, Str("ab"), kToChar, 20, CONV_OK, 10, Bytes{'a', 'b'} + Bytes(9, 0)},
    {"char cut", kChar10, Str("abcdefghij"), kToChar, 4, CONV_TRUNCATED, 10, Txt("abc")},
    {"varchar 0 bytes", kVarChar, Str("abc"), kToChar, 0, CONV_TRUNCATED, 3, {}},
    {"varchar exact fit", kVarChar, Str("abc"), kToChar, 3, CONV_TRUNCATED, 3, Txt("ab")},
    {"longvarchar", kLongVarChar, Str("hello"), kToChar, 6, CONV_OK, 5, Txt("hello")},
    // text: binary bytes raw, whole for BINARY and VARBINARY
    {"binary 5 bytes", kBinary4, {1, 2, 3, 4}, kToChar, 5, CONV_OK, 4, Bytes{1, 2, 3, 4, 0}},
    {"binary 4 bytes", kBinary4, {1, 2, 3, 4}, kToChar, 4, CONV_LOST, 4, {}},
    {"varbinary 4 bytes", kVarBinary, {3, 'A', 'B', 'C'}, kToChar, 3, CONV_LOST, 3, {}},
    {"longvarbinary cut", kLongVarBinary, Bytes{4, 0, 0, 0, 1, 2, 3, 4}, kToChar, 4, CONV_TRUNCATED, 4,
     Bytes{1, 2, 3, 0}},
    // text: dates and times, length on success only
    {"date", kDate, Date(2001, 2, 3), kToChar, 11, CONV_OK, 10, Txt("2001-02-03")},
    {"date, 10 bytes", kDate, Date(2001, 2, 3), kToChar, 10, CONV_LOST, kUntouched, {}},
    {"date, negative year", kDate, Date(-1, 2, 3), kToChar, 20, CONV_OK, 10, Txt("-001-02-03")},
    {"time", kTime, Time(8, 30, 0), kToChar, 9, CONV_OK, 8, Txt("08:30:00")},
    {"timestamp 9 digits", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 123456789), kToChar, 40, CONV_OK, 29,
     Txt("2001-02-03 04:05:06.123456789")},
    {"timestamp .500", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 500000000), kToChar, 40, CONV_OK, 23,
     Txt("2001-02-03 04:05:06.500")},
    {"timestamp .000001", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 1000), kToChar, 40, CONV_OK, 26,
     Txt("2001-02-03 04:05:06.000001")},
    {"timestamp no fraction", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 0), kToChar, 20, CONV_OK, 19,
     Txt("2001-02-03 04:05:06")},
    {"timestamp too small", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 0), kToChar, 19, CONV_LOST, kUntouched, {}},

    // bytes
    {"bigint bytes", kBigInt, Big(-42), kToBinary, 8, CONV_OK, 8, LE(0x800000000000002Aull, 8)},
    {"bigint bytes, short", kBigInt, Big(-42), kToBinary, 7, CONV_LOST, kUntouched, {}},
    {"bit bytes", kBit, {1}, kToBinary, 1, CONV_OK, 1, {1}},
    {"bit bytes, none", kBit, {1}, kToBinary, 0, CONV_LOST, kUntouched, {}},
    {"tinyint bytes", kTinyInt, I8(-3), kToBinary, 1, CONV_OK, 1, I8(-3)},
    {"smallint bytes, short", kSmallInt, I16(7), kToBinary, 1, CONV_LOST, 2, {}},
    {"integer bytes", kInteger, I32(-2), kToBinary, 4, CONV_OK, 4, I32(-2)},
    {"integer bytes, short", kInteger, I32(-2), kToBinary, 3, CONV_LOST, 4, {}},
    {"real bytes", kReal, F32(1.5f), kToBinary, 4, CONV_OK, 4, F32(1.5f)},
    {"float bytes, short", kFloat, F64(1.5), kToBinary, 7, CONV_LOST, 8, {}},
    {"numeric bytes", kNumeric, Num("-12.5"), kToBinary, 12, CONV_OK, 12,
     Bytes{1, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12}},
    {"numeric bytes, short", kNumeric, Num("-12.5"), kToBinary, 11, CONV_LOST, 12, {}},
    {"date bytes, short", kDate, Date(2001, 2, 3), kToBinary, 5, CONV_LOST, 6, {}},
    {"timestamp bytes", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 7), kToBinary, 16, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 7))},
    {"char bytes cut", kChar10, Str("abc"), kToBinary, 2, CONV_TRUNCATED, 10, {'a', 'b'}},
    {"varbinary bytes", kVarBinary, {3, 'A', 'B', 'C'}, kToBinary, 3, CONV_OK, 3, {'A', 'B', 'C'}},
    {"binary bytes cut", kBinary4, {1, 2, 3, 4}, kToBinary, 2, CONV_TRUNCATED, 4, {1, 2}},

    // as is
    {"bit byte to tinyint", kBit, {200}, kToTinyInt, 0, CONV_OK, 1, {200}},
    {"bit byte to short", kBit, {200}, kToShort, 0, CONV_OK, 2, Raw<int16_t>(200)},
    {"bit byte to bit", kBit, {200}, kToBit, 0, CONV_OK, 1, {200}},
    {"bit to double", kBit, {1}, kToDouble, 0, CONV_OK, 8, Raw(1.0)},
    {"tinyint to long", kTinyInt, I8(-7), kToLong, 0, CONV_OK, 4, Raw<int32_t>(-7)},
    {"integer to float", kInteger, I32(16777217), kToFloat, 0, CONV_OK, 4, Raw(16777216.0f)},
    {"real to double", kReal, F32(0.1f), kToDouble, 0, CONV_OK, 8, Raw(double(0.1f))},
    {"real to float", kReal, F32(0.1f), kToFloat, 0, CONV_OK, 4, Raw(0.1f)},
    {"float to double", kFloat, F64(0.1), kToDouble, 0, CONV_OK, 8, Raw(0.1)},
    {"numeric to double", kNumeric, Num("-12.5"), kToDouble, 0, CONV_OK, 8, Raw(-12.5)},
    {"bigint to double", kBigInt, Big(-5000000000), kToDouble, 0, CONV_OK, 8, Raw(-5e9)},
    {"date to date", kDate, Date(2001, 2, 3), kToDate, 0, CONV_OK, 6, Raw(D(2001, 2, 3))},
    {"timestamp to timestamp", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 7), kToTimestamp, 0, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 7))},

    // range
    {"smallint -5 to ushort", kSmallInt, I16(-5), kToUShort, 0, CONV_LOST, kUntouched, {}},
    {"smallint -5 to ulong", kSmallInt, I16(-5), kToULong, 0, CONV_LOST, kUntouched, {}},
    {"smallint -5 to utinyint", kSmallInt, I16(-5), kToUTinyInt, 0, CONV_LOST, kUntouched, {}},
    {"smallint 7 to ushort", kSmallInt, I16(7), kToUShort, 0, CONV_OK, 2, Raw<uint16_t>(7)},
    {"smallint 7 to ulong", kSmallInt, I16(7), kToULong, 0, CONV_OK, 4, Raw<uint32_t>(7)},
    {"smallint 7 to utinyint", kSmallInt, I16(7), kToUTinyInt, 0, CONV_OK, 1, {7}},
    {"smallint 2 to bit", kSmallInt, I16(2), kToBit, 0, CONV_LOST, kUntouched, {}},
    {"smallint 1 to bit", kSmallInt, I16(1), kToBit, 0, CONV_OK, 1, {1}},
    {"integer -128 to tinyint", kInteger, I32(-128), kToTinyInt, 0, CONV_OK, 1, I8(-128)},
    {"integer 128 to tinyint", kInteger, I32(128), kToTinyInt, 0, CONV_LOST, kUntouched, {}},
    {"integer 70000 to short", kInteger, I32(70000), kToShort, 0, CONV_LOST, kUntouched, {}},
    {"integer -32768 to short", kInteger, I32(-32768), kToShort, 0, CONV_OK, 2, Raw<int16_t>(-32768)},
    {"integer 65535 to ushort", kInteger, I32(65535), kToUShort, 0, CONV_OK, 2, Raw<uint16_t>(65535)},
    {"tinyint -1 to utinyint", kTinyInt, I8(-1), kToUTinyInt, 0, CONV_LOST, kUntouched, {}},

    // word
    {"bigint -128 to tinyint", kBigInt, Big(-128), kToTinyInt, 0, CONV_LOST, kUntouched, {}},
    {"bigint -127 to tinyint", kBigInt, Big(-127), kToTinyInt, 0, CONV_OK, 1, I8(-127)},
    {"bigint 128 to tinyint", kBigInt, Big(128), kToTinyInt, 0, CONV_LOST, kUntouched, {}},
    {"bigint 255 to utinyint", kBigInt, Big(255), kToUTinyInt, 0, CONV_OK, 1, {255}},
    {"bigint -32768 to short", kBigInt, Big(-32768), kToShort, 0, CONV_LOST, kUntouched, {}},
    {"bigint -32767 to short", kBigInt, Big(-32767), kToShort, 0, CONV_OK, 2, Raw<int16_t>(-32767)},
    {"bigint 65535 to ushort", kBigInt, Big(65535), kToUShort, 0, CONV_OK, 2, Raw<uint16_t>(65535)},
    {"bigint 65536 to ushort", kBigInt, Big(65536), kToUShort, 0, CONV_LOST, kUntouched, {}},
    {"bigint min long", kBigInt, Big(-2147483648LL), kToLong, 0, CONV_LOST, kUntouched, {}},
    {"bigint -2147483647 to long", kBigInt, Big(-2147483647), kToLong, 0, CONV_OK, 4, Raw<int32_t>(-2147483647)},
    {"bigint 2^32 to long", kBigInt, Big(4294967296LL), kToLong, 0, CONV_LOST, kUntouched, {}},
    {"bigint -1 to ulong", kBigInt, Big(-1), kToULong, 0, CONV_LOST, kUntouched, {}},
    {"bigint max ulong", kBigInt, Big(4294967295LL), kToULong, 0, CONV_OK, 4, Raw<uint32_t>(4294967295u)},
    {"bigint 1 to bit", kBigInt, Big(1), kToBit, 0, CONV_OK, 1, {1}},
    {"bigint 2 to bit", kBigInt, Big(2), kToBit, 0, CONV_LOST, kUntouched, {}},
    {"bigint -1 to bit", kBigInt, Big(-1), kToBit, 0, CONV_LOST, kUntouched, {}},

    // real
    {"float 2.5 to long", kFloat, F64(2.5), kToLong, 0, CONV_FRACTION, 4, Raw<int32_t>(2)},
    {"float -2.5 to long", kFloat, F64(-2.5), kToLong, 0, CONV_FRACTION, 4, Raw<int32_t>(-2)},
    {"float -3e9 to long", kFloat, F64(-3e9), kToLong, 0, CONV_LOST, kUntouched, {}},
    {"float 3e9 to ulong", kFloat, F64(3e9), kToULong, 0, CONV_OK, 4, Raw<uint32_t>(3000000000u)},
    {"float -0.5 to ushort", kFloat, F64(-0.5), kToUShort, 0, CONV_LOST, kUntouched, {}},
    {"float 1.5 to bit", kFloat, F64(1.5), kToBit, 0, CONV_FRACTION, 1, {1}},
    {"float 1 to bit", kFloat, F64(1), kToBit, 0, CONV_OK, 1, {1}},
    {"float 2 to bit", kFloat, F64(2), kToBit, 0, CONV_LOST, kUntouched, {}},
    {"float nan to long", kFloat, F64(std::nan("")), kToLong, 0, CONV_LOST, kUntouched, {}},
    {"real 1.5 to short", kReal, F32(1.5f), kToShort, 0, CONV_FRACTION, 2, Raw<int16_t>(1)},
    {"numeric 123.45 to long", kNumeric, Num("123.45"), kToLong, 0, CONV_FRACTION, 4, Raw<int32_t>(123)},
    {"numeric -128 to tinyint", kNumeric, Num("-128"), kToTinyInt, 0, CONV_OK, 1, I8(-128)},
    {"numeric 255 to utinyint", kNumeric, Num("255"), kToUTinyInt, 0, CONV_OK, 1, {255}},
    {"double column to short", kDouble, F64(7), kToShort, 0, CONV_OK, 2, Raw<int16_t>(7)},

    // float
    {"float 0 to float", kFloat, F64(0), kToFloat, 0, CONV_OK, 4, Raw(0.0f)},
    {"float -1.5 to float", kFloat, F64(-1.5), kToFloat, 0, CONV_OK, 4, Raw(-1.5f)},
    {"float 0.1 to float", kFloat, F64(0.1), kToFloat, 0, CONV_TRUNCATED, 4, Raw(0.1f)},
    {"float 1e39 to float", kFloat, F64(1e39), kToFloat, 0, CONV_LOST, kUntouched, {}},
    {"numeric 0.1 to float", kNumeric, Num("0.1"), kToFloat, 0, CONV_TRUNCATED, 4, Raw(0.1f)},
    {"bigint to float, inexact", kBigInt, Big(16777217), kToFloat, 0, CONV_OK, 4, Raw(16777216.0f)},

    // parsed: numbers
    {"varchar 12.75 to short", kVarChar, Str("12.75"), kToShort, 0, CONV_FRACTION, 2, Raw<int16_t>(12)},
    {"varchar -5 to long", kVarChar, Str("-5"), kToLong, 0, CONV_OK, 4, Raw<int32_t>(-5)},
    {"varchar -5 to double", kVarChar, Str("-5"), kToDouble, 0, CONV_OK, 8, Raw(-5.0)},
    {"varchar -5 to bit", kVarChar, Str("-5"), kToBit, 0, CONV_LOST, kUntouched, {}},
    {"varchar -5 to ulong", kVarChar, Str("-5"), kToULong, 0, CONV_LOST, kUntouched, {}},
    {"varchar -0 to ulong", kVarChar, Str("-0"), kToULong, 0, CONV_OK, 4, Raw<uint32_t>(0)},
    {"varchar 1.5 to bit", kVarChar, Str("1.5"), kToBit, 0, CONV_FRACTION, 1, {1}},
    {"varchar -2 to short", kVarChar, Str("-2"), kToShort, 0, CONV_OK, 2, Raw<int16_t>(-2)},
    {"varchar -32768 to short", kVarChar, Str("-32768"), kToShort, 0, CONV_OK, 2, Raw<int16_t>(-32768)},
    {"varchar -32769 to short", kVarChar, Str("-32769"), kToShort, 0, CONV_LOST, kUntouched, {}},
    {"varchar 2147483648 to long", kVarChar, Str("2147483648"), kToLong, 0, CONV_LOST, kUntouched, {}},
    {"varchar -2147483648 to long", kVarChar, Str("-2147483648"), kToLong, 0, CONV_OK, 4, Raw<int32_t>(INT32_MIN)},
    {"varchar 4294967295 to ulong", kVarChar, Str("4294967295"), kToULong, 0, CONV_OK, 4, Raw<uint32_t>(UINT32_MAX)},
    {"varchar 4294967296 to ulong", kVarChar, Str("4294967296"), kToULong, 0, CONV_LOST, kUntouched, {}},
    {"varchar -2.5 to long", kVarChar, Str("-2.5"), kToLong, 0, CONV_FRACTION, 4, Raw<int32_t>(-2)},
    {"varchar -9223372036854775808", kVarChar, Str("-9223372036854775808"), kToSBigInt, 0, CONV_OK, 8,
     Raw<int64_t>(INT64_MIN)},
    {"varchar 2^64 to ubigint", kVarChar, Str("18446744073709551616"), kToUBigInt, 0, CONV_LOST, kUntouched, {}},
    {"varchar two signs", kVarChar, Str("--1"), kToLong, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar two numbers", kVarChar, Str("1 2"), kToDouble, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar sign alone", kVarChar, Str("-"), kToDouble, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar -0 to double", kVarChar, Str("-0"), kToDouble, 0, CONV_OK, 8, Raw(-0.0)},
    {"varchar exponent to float", kVarChar, Str("-1.5E2"), kToFloat, 0, CONV_OK, 4, Raw(-150.0f)},
    {"varchar blanks, exponent to double", kVarChar, Str("  2e-3  "), kToDouble, 0, CONV_OK, 8, Raw(0.002)},
    {"char padded with blanks", kChar10, Str("-42       "), kToLong, 0, CONV_OK, 4, Raw<int32_t>(-42)},
    {"longvarchar letters to ubigint", kLongVarChar, Str("x"), kToUBigInt, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar 2 to bit", kVarChar, Str("2"), kToBit, 0, CONV_LOST, kUntouched, {}},
    {"varchar 1 to bit", kVarChar, Str("1"), kToBit, 0, CONV_OK, 1, {1}},
    {"varchar 0 to long", kVarChar, Str("0"), kToLong, 0, CONV_OK, 4, Raw<int32_t>(0)},
    {"varchar 0.0 to short", kVarChar, Str("0.0"), kToShort, 0, CONV_OK, 2, Raw<int16_t>(0)},
    {"varchar 0. to bit", kVarChar, Str("0."), kToBit, 0, CONV_OK, 1, {0}},
    {"varchar .0 to double", kVarChar, Str(".0"), kToDouble, 0, CONV_OK, 8, Raw(0.0)},
    {"varchar lone point", kVarChar, Str("."), kToLong, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar empty", kVarChar, Str(""), kToLong, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar letters", kVarChar, Str("abc"), kToDouble, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar blanks around", kVarChar, Str(" 1 "), kToLong, 0, CONV_OK, 4, Raw<int32_t>(1)},
    {"varchar leading plus", kVarChar, Str("+1"), kToLong, 0, CONV_OK, 4, Raw<int32_t>(1)},
    {"varchar number then text", kVarChar, Str("12abc"), kToLong, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"varchar exponent", kVarChar, Str("1.5e3"), kToLong, 0, CONV_OK, 4, Raw<int32_t>(1500)},
    {"varchar no hex", kVarChar, Str("0x10"), kToLong, 0, CONV_NOT_NUMBER, kUntouched, {}},
    // the 64-bit targets: exact for BIGINT and integer texts, truncated
    // from the reals, unsigned refusing negatives
    {"bigint max to sbigint", kBigInt, Big(INT64_MAX), kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(INT64_MAX)},
    {"bigint min to sbigint", kBigInt, Big(INT64_MIN), kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(INT64_MIN)},
    {"bigint -1 to sbigint", kBigInt, Big(-1), kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(-1)},
    {"bigint max to ubigint", kBigInt, Big(INT64_MAX), kToUBigInt, 0, CONV_OK, 8, Raw<uint64_t>(INT64_MAX)},
    {"bigint -1 to ubigint", kBigInt, Big(-1), kToUBigInt, 0, CONV_LOST, kUntouched, {}},
    {"integer min to sbigint", kInteger, I32(INT32_MIN), kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(INT32_MIN)},
    {"integer -1 to ubigint", kInteger, I32(-1), kToUBigInt, 0, CONV_LOST, kUntouched, {}},
    {"smallint 7 to ubigint", kSmallInt, I16(7), kToUBigInt, 0, CONV_OK, 8, Raw<uint64_t>(7)},
    {"bit to sbigint", kBit, {1}, kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(1)},
    {"float -2.5 to sbigint", kFloat, F64(-2.5), kToSBigInt, 0, CONV_FRACTION, 8, Raw<int64_t>(-2)},
    {"float 2^63 to sbigint", kFloat, F64(9223372036854775808.0), kToSBigInt, 0, CONV_LOST, kUntouched, {}},
    {"float 2^63 to ubigint", kFloat, F64(9223372036854775808.0), kToUBigInt, 0, CONV_OK, 8,
     Raw<uint64_t>(uint64_t(1) << 63)},
    {"float -0.5 to ubigint", kFloat, F64(-0.5), kToUBigInt, 0, CONV_LOST, kUntouched, {}},
    {"float nan to sbigint", kFloat, F64(std::nan("")), kToSBigInt, 0, CONV_LOST, kUntouched, {}},
    {"numeric 123.45 to sbigint", kNumeric, Num("123.45"), kToSBigInt, 0, CONV_FRACTION, 8, Raw<int64_t>(123)},
    {"numeric 2^53+1 exact", kNumeric, Num("9007199254740993"), kToSBigInt, 0, CONV_OK, 8,
     Raw<int64_t>(9007199254740993)},
    {"numeric -12.5 to sbigint", kNumeric, Num("-12.5"), kToSBigInt, 0, CONV_FRACTION, 8, Raw<int64_t>(-12)},
    {"numeric 2^53+1 to ubigint", kDecimal, Num("9007199254740993"), kToUBigInt, 0, CONV_OK, 8,
     Raw<uint64_t>(9007199254740993u)},
    {"numeric -0.5 to ubigint", kNumeric, Num("-0.5"), kToUBigInt, 0, CONV_LOST, kUntouched, {}},
    {"varchar 2^63-1 exact", kVarChar, Str("9223372036854775807"), kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(INT64_MAX)},
    {"varchar 2^63 to sbigint", kVarChar, Str("9223372036854775808"), kToSBigInt, 0, CONV_LOST, kUntouched, {}},
    {"varchar 2^64-1 to ubigint", kVarChar, Str("18446744073709551615"), kToUBigInt, 0, CONV_OK, 8,
     Raw<uint64_t>(UINT64_MAX)},
    {"varchar fraction to sbigint", kVarChar, Str("12.50"), kToSBigInt, 0, CONV_FRACTION, 8, Raw<int64_t>(12)},
    {"varchar exponent to sbigint", kVarChar, Str("1.5e3"), kToSBigInt, 0, CONV_OK, 8, Raw<int64_t>(1500)},
    {"varchar text to sbigint", kVarChar, Str("abc"), kToSBigInt, 0, CONV_NOT_NUMBER, kUntouched, {}},
    {"date to sbigint", kDate, Date(2024, 1, 2), kToSBigInt, 0, CONV_LOST, kUntouched, {}},
    {"varchar 256 to utinyint", kVarChar, Str("256"), kToUTinyInt, 0, CONV_LOST, kUntouched, {}},
    {"varchar 127.5 to tinyint", kVarChar, Str("127.5"), kToTinyInt, 0, CONV_FRACTION, 1, I8(127)},
    {"varchar 128 to tinyint", kVarChar, Str("128"), kToTinyInt, 0, CONV_LOST, kUntouched, {}},
    {"varchar 3e9 to ulong", kVarChar, Str("3e9"), kToULong, 0, CONV_OK, 4, Raw<uint32_t>(3000000000u)},
    {"varchar 0.1 to float", kVarChar, Str("0.1"), kToFloat, 0, CONV_OK, 4, Raw(0.1f)},
    {"varchar 3.5e38 to float", kVarChar, Str("3.5e38"), kToFloat, 0, CONV_LOST, kUntouched, {}},
    {"varchar 1e999 to double", kVarChar, Str("1e999"), kToDouble, 0, CONV_LOST, kUntouched, {}},
    {"varchar 1e-999 to double", kVarChar, Str("1e-999"), kToDouble, 0, CONV_OK, 8, Raw(0.0)},
    {"char padded number", kChar10, Str("42"), kToLong, 0, CONV_OK, 4, Raw<int32_t>(42)},
    {"longvarchar number", kLongVarChar, Str("2.5"), kToDouble, 0, CONV_OK, 8, Raw(2.5)},

    // parsed: the date and time literals, nothing else
    {"char timestamp .5", kChar30, Str("2001-02-03 04:05:06.5"), kToTimestamp, 0, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 500000000))},
    {"char timestamp 6 digits", kChar30, Str("2001-02-03 04:05:06.123456"), kToTimestamp, 0, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 123456000))},
    {"char timestamp no fraction", kChar30, Str("2001-02-03 04:05:06"), kToTimestamp, 0, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 0))},
    {"timestamp below nanoseconds", kVarChar, Str("2001-02-03 04:05:06.1234567891"), kToTimestamp, 0, CONV_FRACTION, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 123456789))},
    {"timestamp escape", kVarChar, Str("{ts '2001-02-03 04:05:06'}"), kToTimestamp, 0, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 4, 5, 6, 0))},
    {"char timestamp bad fraction",
     kChar30,
     Str("2001-02-03 04:05:06.5x"),
     kToTimestamp,
     0,
     CONV_NOT_TIMESTAMP,
     kUntouched,
     {}},
    {"varchar timestamp date only", kVarChar, Str("2001-02-03"), kToTimestamp, 0, CONV_OK, 16,
     Raw(TS(2001, 2, 3, 0, 0, 0, 0))},
    {"varchar timestamp hour 24", kVarChar, Str("2001-02-03 24:00:00"), kToTimestamp, 0, CONV_BAD_TIME, kUntouched, {}},
    {"timestamp no such day", kVarChar, Str("2023-02-29 10:00:00"), kToTimestamp, 0, CONV_BAD_DATE, kUntouched, {}},
    {"char date", kChar30, Str("2001-02-03"), kToDate, 0, CONV_OK, 6, Raw(D(2001, 2, 3))},
    {"date escape, blanks", kVarChar, Str(" {d '2001-02-03'} "), kToDate, 0, CONV_OK, 6, Raw(D(2001, 2, 3))},
    {"timestamp at midnight to date", kVarChar, Str("2001-02-03 00:00:00"), kToDate, 0, CONV_OK, 6, Raw(D(2001, 2, 3))},
    {"timestamp to date, time cut", kVarChar, Str("2001-02-03 04:05:06"), kToDate, 0, CONV_FRACTION, 6,
     Raw(D(2001, 2, 3))},
    {"char month 13", kChar30, Str("2001-13-01"), kToDate, 0, CONV_BAD_DATE, kUntouched, {}},
    {"char day 32", kChar30, Str("2001-01-32"), kToDate, 0, CONV_BAD_DATE, kUntouched, {}},
    {"no such day", kVarChar, Str("2024-02-30"), kToDate, 0, CONV_BAD_DATE, kUntouched, {}},
    {"leap day", kVarChar, Str("2024-02-29"), kToDate, 0, CONV_OK, 6, Raw(D(2024, 2, 29))},
    {"char year alone", kChar30, Str("2001"), kToDate, 0, CONV_NOT_DATE, kUntouched, {}},
    {"other separators", kVarChar, Str("2001x02y03"), kToDate, 0, CONV_NOT_DATE, kUntouched, {}},
    {"letter in a field", kVarChar, Str("2001-0a-03"), kToDate, 0, CONV_NOT_DATE, kUntouched, {}},
    {"empty text to date", kVarChar, Str(""), kToDate, 0, CONV_NOT_DATE, kUntouched, {}},
    {"letters to date", kVarChar, Str("abc"), kToDate, 0, CONV_NOT_DATE, kUntouched, {}},
    {"time to date", kVarChar, Str("12:30:45"), kToDate, 0, CONV_NOT_DATE, kUntouched, {}},
    {"varchar time", kVarChar, Str("12:30:45"), kToTime, 0, CONV_OK, 6, Raw(T(12, 30, 45))},
    {"time escape", kVarChar, Str("{t '12:30:45'}"), kToTime, 0, CONV_OK, 6, Raw(T(12, 30, 45))},
    {"time with fraction", kVarChar, Str("12:30:45.5"), kToTime, 0, CONV_FRACTION, 6, Raw(T(12, 30, 45))},
    {"timestamp to time", kVarChar, Str("2001-02-03 12:30:45"), kToTime, 0, CONV_OK, 6, Raw(T(12, 30, 45))},
    {"timestamp to time, fraction cut", kVarChar, Str("2001-02-03 12:30:45.1"), kToTime, 0, CONV_FRACTION, 6,
     Raw(T(12, 30, 45))},
    {"varchar minute 60", kVarChar, Str("12:60:00"), kToTime, 0, CONV_BAD_TIME, kUntouched, {}},
    {"date to time", kVarChar, Str("2001-02-03"), kToTime, 0, CONV_NOT_TIME, kUntouched, {}},
    {"empty text to time", kVarChar, Str(""), kToTime, 0, CONV_NOT_TIME, kUntouched, {}},
    {"empty text to timestamp", kVarChar, Str(""), kToTimestamp, 0, CONV_NOT_TIMESTAMP, kUntouched, {}},
    {"letters to timestamp", kChar10, Str("abc"), kToTimestamp, 0, CONV_NOT_TIMESTAMP, kUntouched, {}},

    // date-time
    {"date to timestamp", kDate, Date(2001, 2, 3), kToTimestamp, 0, CONV_OK, 16, Raw(TS(2001, 2, 3, 0, 0, 0, 0))},
    {"time to timestamp", kTime, Time(8, 30, 0), kToTimestamp, 0, CONV_OK, 16, Raw(TS(0, 0, 0, 8, 30, 0, 0))},
    {"timestamp to date, time lost", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 0), kToDate, 0, CONV_FRACTION, 6,
     Raw(D(2001, 2, 3))},
    {"timestamp to date, fraction only", kTimestamp, Stamp(2001, 2, 3, 0, 0, 0, 5), kToDate, 0, CONV_OK, 6,
     Raw(D(2001, 2, 3))},
    {"timestamp to time, fraction lost", kTimestamp, Stamp(2001, 2, 3, 0, 0, 0, 5), kToTime, 0, CONV_FRACTION, 6,
     Raw(T(0, 0, 0))},
    {"timestamp to time", kTimestamp, Stamp(2001, 2, 3, 4, 5, 6, 0), kToTime, 0, CONV_OK, 6, Raw(T(4, 5, 6))},

    // no operation
    {"integer to date", kInteger, I32(1), kToDate, 0, CONV_LOST, kUntouched, {}},
    {"binary to long", kBinary4, {1, 2, 3, 4}, kToLong, 0, CONV_LOST, kUntouched, {}},
    {"date to long", kDate, Date(2001, 2, 3), kToLong, 0, CONV_LOST, kUntouched, {}},
    {"date to time", kDate, Date(2001, 2, 3), kToTime, 0, CONV_LOST, kUntouched, {}},
    {"time to date", kTime, Time(1, 2, 3), kToDate, 0, CONV_LOST, kUntouched, {}},
    {"float to timestamp", kFloat, F64(1), kToTimestamp, 0, CONV_LOST, kUntouched, {}},
};

// Runs each row through one loaded value three times: ConvertDetailed into a guarded buffer,
// ConvertDetailed again, and Convert for the coarser outcome. The row's name is in the trace, so
// names should stay distinct.
TEST(Conversion, Grid) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto value = Loaded(c.column, c.data);
        // An ASSERT leaves the whole test function, not just this turn, so the rows after a value
        // that fails to load are not run.
        ASSERT_TRUE(value);
        // A length below zero would be added to the guards as a wrapped size_t and shrink the
        // area, so it counts as no room.
        SQLLEN room = c.bufferLength > 0 ? c.bufferLength : 0;
        // TargetSize is 0 for the targets of variable length, CHAR and BINARY. The others have the
        // size of their C type, and their row's bufferLength is not used.
        bool fixed = TargetSize(c.target) != 0;
        if (fixed)
            room = TargetSize(c.target);
        // Sixteen guard bytes go before the buffer and sixteen after it. A room of 3 makes 35
        // bytes: guards at 0 to 15, the buffer at 16 to 18, guards at 19 to 34.
        Bytes area(size_t(room) + 32, kGuard);
        // An offset of 16 keeps the allocation's alignment for the 8-byte targets, which an odd
        // offset would break for a double or an int64_t.
        uint8_t* buffer = area.data() + 16;
        SQLLEN length = kUntouched;
        // The call gets the row's own bufferLength for CHAR and BINARY, not the room computed
        // above, so that the conversion sees exactly what an application would pass.
        int result = value->ConvertDetailed(c.target, buffer, fixed ? room : c.bufferLength, &length);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(length, c.length);
        // This must hold before the next line, which copies that many bytes from the buffer: a row
        // listing more than its room would compare guard bytes, or read past the area.
        ASSERT_LE(c.written.size(), size_t(room));
        EXPECT_EQ(Bytes(buffer, buffer + c.written.size()), c.written);
        // Checks the guards and also the part of the buffer that was not needed. "double column"
        // has 10 bytes of room and writes five for "-2.5" and its NUL, so the other five must
        // still hold the guard value.
        for (size_t i = 0; i < area.size(); ++i) {
            if (area.data() + i < buffer || area.data() + i >= buffer + c.written.size()) {
                // The number shown is relative to the buffer: -1 is the byte just before it, and
                // one equal to the room is the first byte behind it.
                ASSERT_EQ(area[i], kGuard) << "byte " << long(area.data() + i - buffer);
            }
        }
        // Converting does not change the value.
        SQLLEN again = kUntouched;
        // A new area of the same size, so the repeated calls have the same room. Their outcome and
        // length are compared, the bytes are not.
        Bytes second(area.size(), kGuard);
        // The value is the one already converted, with no Load in between. A conversion that
        // changed its data in place, or remembered how much it had delivered, would give another
        // result here.
        EXPECT_EQ(value->ConvertDetailed(c.target, second.data() + 16, fixed ? room : c.bufferLength, &again),
                  c.result);
        // Callers that know three outcomes get the nearest of them.
        EXPECT_EQ(value->Convert(c.target, second.data() + 16, fixed ? room : c.bufferLength, &again),
                  CoarseOutcome(c.result));
        // Both calls above were given this output. For a row marked kUntouched neither of them may
        // have written it.
        EXPECT_EQ(again, c.length);
    }
}

// An application may pass no length pointer at all. The conversion must then still deliver the
// value and its outcome, for a text of variable length as well as for a fixed-size target.
TEST(Conversion, AbsentLengthOutput) {
    auto value = Loaded(kInteger, I32(42));
    char text[8];
    EXPECT_EQ(value->ToChar(text, sizeof text, nullptr), CONV_OK);
    // Reading the buffer as a C string also proves the NUL, since the array was not initialized.
    EXPECT_STREQ(text, "42");
    int32_t v = 0;
    // ToLong takes no buffer length, because the size of its target is fixed, while ToChar has to
    // be told its room.
    EXPECT_EQ(value->ToLong(&v, nullptr), CONV_OK);
    EXPECT_EQ(v, 42);
}

// SelectConversion turns the C type an application names into a target and returns false for one
// it does not know. The rows take types from the whole range, the ends, the holes and values far
// outside.
TEST(Conversion, SelectConversion) {
    struct Case {
        SQLSMALLINT cType;
        bool known;
        // Only compared when known is true; in the other rows kToChar just fills the field.
        ConversionTarget target;
    };
    // SQL_C_DEFAULT and SQL_C_WCHAR are valid ODBC types but have no target here, so a caller has
    // to deal with them itself. SQL_C_UTINYINT is the lowest type known and SQL_C_TIMESTAMP the
    // highest, and one step beyond either must be refused. The extremes -32768 and 32767 would
    // expose an index computed in 16 bits, which could wrap back into the range.
    const Case cases[] = {
        {SQL_C_CHAR, true, kToChar},
        {SQL_C_STINYINT, true, kToTinyInt},
        {SQL_C_SSHORT, true, kToShort},
        {SQL_C_SLONG, true, kToLong},
        {SQL_C_ULONG, true, kToULong},
        {SQL_C_TIMESTAMP, true, kToTimestamp},
        {SQL_C_DEFAULT, false, kToChar},
        {SQL_C_WCHAR, false, kToChar},
        {SQL_C_SBIGINT, true, kToSBigInt},
        {SQL_C_UBIGINT, true, kToUBigInt},
        // The ends of the range of C types and the holes in it.
        {SQL_C_UTINYINT, true, kToUTinyInt},
        {SQL_C_UTINYINT - 1, false, kToChar},
        {SQL_C_BIT, true, kToBit},
        {0, false, kToChar},
        {SQL_C_NUMERIC, false, kToChar},
        {SQL_C_DATE, true, kToDate},
        {SQL_C_TIMESTAMP + 1, false, kToChar},
        {-32768, false, kToChar},
        {32767, false, kToChar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cType);
        // kTargetCount is one past the last target, so a call that returned true without setting
        // the output would fail the comparison below.
        ConversionTarget target = kTargetCount;
        EXPECT_EQ(SelectConversion(c.cType, &target), c.known);
        // After a refusal the content of target is left open, and callers may not rely on it.
        if (c.known) {
            EXPECT_EQ(target, c.target);
        }
    }
}

}  // namespace

namespace {

// A pair the grid leaves empty is refused whatever the value, and nothing
// is written.
TEST(Conversion, EmptyCellsRefuseAndWriteNothing) {
    // The character columns are left out of this list; these are the numeric, binary, date and
    // time ones.
    const Column columns[] = {kBigInt,  kBit,     kTinyInt, kSmallInt,  kInteger,       kReal, kFloat, kDouble,
                              kNumeric, kDecimal, kBinary4, kVarBinary, kLongVarBinary, kDate, kTime,  kTimestamp};
    for (const Column& column : columns) {
        // Make gives a value with no data yet, where Loaded also fills it. The load is a separate
        // step here because all columns get the same bytes.
        auto value = Make(column);
        ASSERT_TRUE(value);
        // The content hardly matters, since the pair of types alone decides the refusal. The bytes
        // differ from the guard value, so any that were copied to the output would show.
        Bytes data(32, 0x01);
        ASSERT_TRUE(value->Load(data.data(), uint32_t(data.size())));
        // Walks the targets by number, which needs the enumeration to run from 0 without holes and
        // kTargetCount to stay its last member.
        for (int t = 0; t < kTargetCount; ++t) {
            ConversionTarget target = ConversionTarget(t);
            // The pairs come from the rule table itself, not from a list kept here. Giving a pair
            // a rule takes it out of this test, and its outcomes then need rows in kCases.
            if (RuleFor(column.sqlType, target) != ConversionRule::kNone)
                continue;
            // SCOPED_TRACE takes a single value, so the Message joins the type and the target
            // number into one.
            SCOPED_TRACE(testing::Message() << column.sqlType << " to target " << t);
            // Thirty-two bytes are more than the 16 of a timestamp, the largest fixed-size target
            // in the grid, so a refusal cannot come from lack of room.
            Bytes area(32, kGuard);
            SQLLEN length = kUntouched;
            // This goes through Convert, the call with the coarse outcomes, where the rows under
            // "no operation" in kCases check a few such pairs through ConvertDetailed as well.
            EXPECT_EQ(value->Convert(target, area.data(), SQLLEN(area.size()), &length), CONV_LOST);
            EXPECT_EQ(length, kUntouched);
            // The whole area is compared, so a conversion that clears or fills the buffer before
            // refusing is caught too.
            EXPECT_EQ(area, Bytes(32, kGuard));
        }
    }
}

}  // namespace

namespace {

// A time of day read as a timestamp is today's, as ODBC has it.
TEST(Conversion, TimeTextAsTimestampIsToday) {
    // The text has a time but no date, so the conversion must take the date from the clock. The
    // fraction is there to show that it survives along with the time.
    auto value = Loaded(kVarChar, Str("12:30:45.25"));
    ASSERT_TRUE(value);
    TIMESTAMP_STRUCT before = {}, after = {}, t = {};
    // The clock is read before and after the conversion, because midnight may pass in between. The
    // result must then match one of the two days.
    Today(&before);
    SQLLEN length = 0;
    EXPECT_EQ(value->ConvertDetailed(kToTimestamp, &t, sizeof t, &length), CONV_OK);
    Today(&after);
    EXPECT_EQ(length, SQLLEN(sizeof t));
    // Each day is compared as a whole. Matching field by field would accept a mixture, such as the
    // old month with the new day when a month ends between the two readings.
    bool today = (t.year == before.year && t.month == before.month && t.day == before.day) ||
                 (t.year == after.year && t.month == after.month && t.day == after.day);
    EXPECT_TRUE(today) << t.year << "-" << t.month << "-" << t.day;
    // If Today and the conversion both left the date at zero, the comparison above would still
    // hold. This bound rules that out.
    EXPECT_GE(t.year, 2024);
    EXPECT_EQ(t.hour, 12);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 45);
    // The fraction is in nanoseconds, so .25 of a second is 250000000.
    EXPECT_EQ(t.fraction, 250000000u);
}

// Each outcome's record and return code, as the delivery of a value reports
// them; the memory failure of a wide text is a negative outcome.
TEST(Conversion, ReportedOutcomes) {
    // record is the diagnostic expected on the handle, and null where none may be posted.
    struct Case {
        int outcome;
        SQLRETURN rc;
        const vordo::Diag* record;
    };
    // The return code shows whether the application has a value: a cut text or a lost fraction was
    // delivered and gives SQL_SUCCESS_WITH_INFO, while the outcomes that wrote nothing give
    // SQL_ERROR. Each kind of unreadable text has its own record, so a day that does not exist is
    // told apart from text that is no date.
    const Case cases[] = {
        {CONV_OK, SQL_SUCCESS, nullptr},
        {CONV_TRUNCATED, SQL_SUCCESS_WITH_INFO, &diag::kDataTruncated},
        {CONV_FRACTION, SQL_SUCCESS_WITH_INFO, &diag::kFractionalTruncation},
        {CONV_LOST, SQL_ERROR, &diag::kLossOfSignificance},
        {CONV_NOT_NUMBER, SQL_ERROR, &diag::kNonNumeric},
        {CONV_NOT_DATE, SQL_ERROR, &diag::kNotADate},
        {CONV_NOT_TIME, SQL_ERROR, &diag::kNotATime},
        {CONV_NOT_TIMESTAMP, SQL_ERROR, &diag::kNotATimestamp},
        {CONV_BAD_DATE, SQL_ERROR, &diag::kCantConvertDate},
        {CONV_BAD_TIME, SQL_ERROR, &diag::kCantConvertTime},
        {-1, SQL_ERROR, &diag::kMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // A new handle for each outcome, so that the count below covers this report alone and not
        // the records of earlier turns.
        HandleObject handle;
        EXPECT_EQ(ReportConversion(handle, c.outcome), c.rc);
        // Must be an ASSERT, as the lines below follow First() and need a record to be there. For
        // CONV_OK it checks that nothing was posted.
        ASSERT_EQ(handle.errors.Count(), c.record ? 1u : 0u);
        if (c.record) {
            // State and text are compared by content with the expected diagnostic, so that two
            // records sharing one SQLSTATE are still told apart by their text.
            EXPECT_STREQ(handle.errors.First()->state.Text(), c.record->state);
            EXPECT_STREQ(handle.errors.First()->text.Text(), c.record->text);
        }
    }
}

}  // namespace
