/*
 * Checks how 8-, 16- and 32-bit integers and SQL_C_BIT bytes are sent to the various column types,
 * or which diagnostic refuses them. Rows hold the value in its exact C width, because the width
 * and signedness of the source decide both how it is extended and which diagnostic is reported.
 * They run through the same Convert and Check path as the other conversion tables, with a fresh
 * statement for each row, so a record left by one row cannot reach the next.
 */
#include "param_cases.h"

using namespace ptest;
namespace diag = vordo::diag;

namespace {

// The fixture has no members or set-up of its own. CaseName turns a row's name into the last part
// of the test name, so names must be unique within the table and use letters, digits or
// underscores.
class IntegerConversion : public testing::TestWithParam<Case> {};
// A row that succeeds must also leave the diagnostics queue empty, and a refused one must leave
// exactly one record and no value. The {} given as expected bytes in refused rows is not read,
// since ExpectDiag demands empty output by itself.
TEST_P(IntegerConversion, SendsTheFormOrRefusesTheValue) { Check(GetParam()); }

// The type matters here: Host takes its buffer size from its argument, so Host(kMinus1) gives the
// single byte 0xFF, while Host(-1) would deduce int and give four bytes for a one-byte C type.
const int8_t kMinus1 = -1;

// The 12-byte packed decimal of -7: sign 1, exponent -15, digit 15 = 7.
const Bytes kDecimalMinus7 = Raw({0x01, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70});

// Unsigned values too big for the signed column of their own width report kDataOutOfRange, wider
// sources kWholeDigitsLost: 200 for TINYINT gives the first as uint8_t, the second as uint16_t.
// Extension follows the C type: for SMALLINT, SQL_C_UTINYINT 255 becomes FF 00, but SQL_C_BIT 0xFF
// becomes FF FF. For BIGINT, 70000 is 1 * 65536 + 4464, hence the words 1 and 4464. REAL must be
// exact: 16777216 is 2^24 and fits a single's 24-bit significand, while 16777217 needs 25 bits and
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerConversion,
    testing::Values(
        // BIT column
        Case{"UTinyOneToBit", SQL_C_UTINYINT, SQL_BIT, Host<uint8_t>(1), 1, Raw({1}), nullptr},
        Case{"UShortTwoToBit", SQL_C_USHORT, SQL_BIT, Host<uint16_t>(2), 2, {}, &diag::kValueOutOfRange},
        Case{"ShortMinusOneToBit", SQL_C_SHORT, SQL_BIT, Host<int16_t>(-1), 2, {}, &diag::kValueOutOfRange},
        Case{"LongZeroToBit", SQL_C_LONG, SQL_BIT, Host<int32_t>(0), 4, Raw({0}), nullptr},
        Case{"ULongBigToBit", SQL_C_ULONG, SQL_BIT, Host<uint32_t>(4000000000u), 4, {}, &diag::kValueOutOfRange},
        Case{"BitByteGoesUnchanged", SQL_C_BIT, SQL_BIT, Host<uint8_t>(5), 1, Raw({5}), nullptr},
        // TINYINT column: the same-width unsigned type reports data out of range
        Case{"UTiny200ToTiny", SQL_C_UTINYINT, SQL_TINYINT, Host<uint8_t>(200), 1, {}, &diag::kDataOutOfRange},
        Case{"UTiny127ToTiny", SQL_C_UTINYINT, SQL_TINYINT, Host<uint8_t>(127), 1, Raw({0x7F}), nullptr},
        Case{"STinyMinusOneToTiny", SQL_C_STINYINT, SQL_TINYINT, Host(kMinus1), 1, Raw({0xFF}), nullptr},
        Case{"UShort200ToTiny", SQL_C_USHORT, SQL_TINYINT, Host<uint16_t>(200), 2, {}, &diag::kWholeDigitsLost},
        Case{"ShortMinus128ToTiny", SQL_C_SHORT, SQL_TINYINT, Host<int16_t>(-128), 2, Raw({0x80}), nullptr},
        Case{"ShortMinus129ToTiny", SQL_C_SSHORT, SQL_TINYINT, Host<int16_t>(-129), 2, {}, &diag::kWholeDigitsLost},
        Case{"ULong128ToTiny", SQL_C_ULONG, SQL_TINYINT, Host<uint32_t>(128), 4, {}, &diag::kWholeDigitsLost},
        Case{"LongMinus129ToTiny", SQL_C_LONG, SQL_TINYINT, Host<int32_t>(-129), 4, {}, &diag::kWholeDigitsLost},
        Case{"BitToTiny", SQL_C_BIT, SQL_TINYINT, Host<uint8_t>(0xFE), 1, Raw({0xFE}), nullptr},
        // SMALLINT column
        Case{"LongFiveToSmallint", SQL_C_LONG, SQL_SMALLINT, Host<int32_t>(5), 4, Raw({0x05, 0x00}), nullptr},
        Case{"Long70000ToSmallint", SQL_C_LONG, SQL_SMALLINT, Host<int32_t>(70000), 4, {}, &diag::kWholeDigitsLost},
        Case{"UTiny255ZeroExtended", SQL_C_UTINYINT, SQL_SMALLINT, Host<uint8_t>(255), 1, Raw({0xFF, 0x00}), nullptr},
        Case{"TinyMinusOneSignExtended", SQL_C_TINYINT, SQL_SMALLINT, Host(kMinus1), 1, Raw({0xFF, 0xFF}), nullptr},
        Case{"UShort40000ToSmallint", SQL_C_USHORT, SQL_SMALLINT, Host<uint16_t>(40000), 2, {}, &diag::kDataOutOfRange},
        Case{"ULong40000ToSmallint", SQL_C_ULONG, SQL_SMALLINT, Host<uint32_t>(40000), 4, {}, &diag::kWholeDigitsLost},
        Case{"LongMinus32768ToSmallint", SQL_C_SLONG, SQL_SMALLINT, Host<int32_t>(-32768), 4, Raw({0x00, 0x80}),
             nullptr},
        Case{"BitSignExtendedToSmallint", SQL_C_BIT, SQL_SMALLINT, Host<uint8_t>(0xFF), 1, Raw({0xFF, 0xFF}), nullptr},
        // INTEGER column
        Case{"UShort65535ToInteger", SQL_C_USHORT, SQL_INTEGER, Host<uint16_t>(65535), 2, Le(65535, 4), nullptr},
        Case{"ShortMinusTwoToInteger", SQL_C_SHORT, SQL_INTEGER, Host<int16_t>(-2), 2, Le(0xFFFFFFFE, 4), nullptr},
        Case{"ULongMaxSignedToInteger", SQL_C_ULONG, SQL_INTEGER, Host<uint32_t>(2147483647u), 4, Le(0x7FFFFFFF, 4),
             nullptr},
        Case{"ULong3e9ToInteger", SQL_C_ULONG, SQL_INTEGER, Host<uint32_t>(3000000000u), 4, {}, &diag::kDataOutOfRange},
        Case{"LongMinToInteger", SQL_C_LONG, SQL_INTEGER, Host<int32_t>(INT32_MIN), 4, Le(0x80000000u, 4), nullptr},
        // BIGINT column
        Case{"Long70000ToBigint", SQL_C_LONG, SQL_BIGINT, Host<int32_t>(70000), 4, BigInt(0, 0, 1, 4464, 0), nullptr},
        Case{"LongMinusOneToBigint", SQL_C_LONG, SQL_BIGINT, Host<int32_t>(-1), 4, BigInt(32768, 0, 0, 1, 1), nullptr},
        Case{"TinyMinusOneToBigint", SQL_C_TINYINT, SQL_BIGINT, Host(kMinus1), 1, BigInt(32768, 0, 0, 1, 1), nullptr},
        Case{"ULongMaxToBigint", SQL_C_ULONG, SQL_BIGINT, Host<uint32_t>(UINT32_MAX), 4,
             BigInt(0, 0, 0xFFFF, 0xFFFF, 0), nullptr},
        // NUMERIC and DECIMAL columns
        Case{"LongMinus7ToNumeric", SQL_C_LONG, SQL_NUMERIC, Host<int32_t>(-7), 4, kDecimalMinus7, nullptr},
        Case{"ShortMinus7ToDecimal", SQL_C_SHORT, SQL_DECIMAL, Host<int16_t>(-7), 2, kDecimalMinus7, nullptr},
        Case{"ULong3e9ToNumeric", SQL_C_ULONG, SQL_NUMERIC, Host<uint32_t>(3000000000u), 4, {}, &diag::kTooStupid},
        // FLOAT, DOUBLE and REAL columns
        Case{"LongToDouble", SQL_C_LONG, SQL_DOUBLE, Host<int32_t>(3), 4, LeDouble(3.0), nullptr},
        Case{"ULongToFloat", SQL_C_ULONG, SQL_FLOAT, Host<uint32_t>(UINT32_MAX), 4, LeDouble(4294967295.0), nullptr},
        Case{"LongExactToReal", SQL_C_LONG, SQL_REAL, Host<int32_t>(16777216), 4, LeSingle(16777216.0f), nullptr},
        Case{"LongInexactToReal", SQL_C_LONG, SQL_REAL, Host<int32_t>(16777217), 4, {}, &diag::kFractionalDigitsLost},
        Case{"ULongInexactToReal",
             SQL_C_ULONG,
             SQL_REAL,
             Host<uint32_t>(4294967295u),
             4,
             {},
             &diag::kFractionalDigitsLost},
        Case{"UShortToReal", SQL_C_USHORT, SQL_REAL, Host<uint16_t>(65535), 2, LeSingle(65535.0f), nullptr},
        // character columns
        Case{"LongMinusFiveToChar", SQL_C_LONG, SQL_CHAR, Host<int32_t>(-5), 4, TextNul("-5"), nullptr},
        Case{"ULongMaxToVarchar", SQL_C_ULONG, SQL_VARCHAR, Host<uint32_t>(UINT32_MAX), 4, TextNul("4294967295"),
             nullptr},
        Case{"UTinyToLongvarchar", SQL_C_UTINYINT, SQL_LONGVARCHAR, Host<uint8_t>(255), 1, TextNul("255"), nullptr},
        Case{"TinyToChar", SQL_C_TINYINT, SQL_CHAR, Host(kMinus1), 1, TextNul("-1"), nullptr},
        Case{"BitToChar", SQL_C_BIT, SQL_CHAR, Host<uint8_t>(1), 1, TextNul("1"), nullptr}),
    CaseName);

}  // namespace
