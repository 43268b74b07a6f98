// The rules around every conversion: lengths, NULL, refused types, native
// lengths and the converted value's lifetime.
#include <set>
#include <utility>

#include "base/memory.h"
#include "param_cases.h"

using namespace ptest;
namespace diag = vordo::diag;
using vordo::BoundParameter;

namespace {

struct LengthCase {
    const char* name;
    SQLLEN indicator;
    const vordo::Diag* diag;  // null: the parameter is NULL
};

class LengthIndicator : public testing::TestWithParam<LengthCase> {};

// The date types pair with INTEGER and SMALLINT only as refused conversions, so a length
// diagnostic for those two, rather than "07006", shows that the indicator is judged before the
// pair is looked up. SQL_DATE, which a date does convert to, must give the same answer.
TEST_P(LengthIndicator, DecidesNullOrFailsBeforeAnyConversion) {
    const LengthCase& c = GetParam();
    // An SQL type without a conversion shows that the length comes first.
    for (SQLSMALLINT sqlType : {SQL_INTEGER, SQL_SMALLINT, SQL_DATE}) {
        SCOPED_TRACE(sqlType);
        Outcome o = Convert(SQL_C_DATE, sqlType, Host<int64_t>(0), c.indicator);
        if (c.diag) {
            ExpectDiag(o, *c.diag);
        } else {
            EXPECT_TRUE(o.ok);
            EXPECT_TRUE(o.isNull);
            EXPECT_TRUE(o.bytes.empty());
            EXPECT_EQ(o.records, 0u);
        }
    }
}

// SQL_LEN_DATA_AT_EXEC(n) is -100 - n, so -99 is the nearest value that does not yet announce data
// at execution. It must be refused as an invalid length, not taken for a supplied length of -1.
INSTANTIATE_TEST_SUITE_P(Table, LengthIndicator,
                         testing::Values(LengthCase{"NullData", SQL_NULL_DATA, nullptr},
                                         LengthCase{"DefaultParam", SQL_DEFAULT_PARAM, &diag::kProcedures},
                                         LengthCase{"NoTotal", SQL_NO_TOTAL, &diag::kInvalidArgument},
                                         LengthCase{"Ignore", -6, &diag::kInvalidArgument},
                                         LengthCase{"MinusNinetyNine", -99, &diag::kInvalidArgument}),
                         [](const testing::TestParamInfo<LengthCase>& i) { return i.param.name; });

TEST(ConversionLength, WithoutALengthPointerTextIsReadToItsNul) {
    Bytes text = Text("abc");
    // The buffer length is 0 as well, so only the NUL can end the value. The result has four bytes
    // because character forms include their NUL.
    BoundParameter p(SQL_C_CHAR, nullptr, text.data(), 1, 0, SQL_PARAM_INPUT, 0, SQL_VARCHAR, 0);
    ExpectBytes(ConvertRecord(p), TextNul("abc"));
}

TEST(ConversionLength, WithoutALengthPointerFixedTypesAreNotScannedForANul) {
    // No zero byte in the value: looking for a text end would read past it.
    Bytes value = Raw({1, 1, 1, 1});
    BoundParameter p(SQL_C_LONG, nullptr, value.data(), 1, 0, SQL_PARAM_INPUT, 0, SQL_INTEGER, 4);
    ExpectBytes(ConvertRecord(p), Raw({1, 1, 1, 1}));
}

TEST(ConversionLength, NoCurrentValueIsNull) {
    SQLLEN length = 4;
    int32_t v = 5;
    BoundParameter p(SQL_C_LONG, &length, &v, 1, 0, SQL_PARAM_INPUT, 0, SQL_INTEGER, 4);
    // The length still says 4 and v still holds 5, so the missing current value alone has to make
    // the parameter NULL.
    p.SetCurrent(nullptr);
    Outcome o = ConvertRecord(p);
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.isNull);
    EXPECT_TRUE(o.bytes.empty());
}

// Data supplied in pieces carries no NUL: every length is held to it.
struct SuppliedCase {
    const char* name;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    SQLLEN indicator;
    Bytes expected;
};

class SuppliedData : public testing::TestWithParam<SuppliedCase> {};

TEST_P(SuppliedData, IsReadNoFurtherThanSupplied) {
    const SuppliedCase& c = GetParam();
    SQLLEN length = c.indicator;
    // The bound pointer is null, so the value can come only from the appended pieces, and the
    // converter has to take its end from their total size.
    BoundParameter p(c.cType, &length, nullptr, 1, 0, SQL_PARAM_INPUT, 0, c.sqlType, 0);
    ASSERT_TRUE(p.Append("abc", 3));
    // SQL_NTS measures the piece by its own NUL, which is not stored: "abc" and "de" join to five
    // bytes, with no zero between them or after them.
    ASSERT_TRUE(p.Append("de", SQL_NTS));
    ExpectBytes(ConvertRecord(p), c.expected);
}

// The smaller of the announced and the supplied length counts. SQL_LEN_DATA_AT_EXEC(3) cuts
// "abcde" to "abc", while 100, or a plain length of 50, still stops at five bytes.
// SQL_DATA_AT_EXEC and SQL_NTS announce no size and take all five. Character results gain a NUL;
// binary ones do not.
INSTANTIATE_TEST_SUITE_P(
    Table, SuppliedData,
    testing::Values(
        SuppliedCase{"DataAtExec", SQL_C_CHAR, SQL_VARCHAR, SQL_DATA_AT_EXEC, TextNul("abcde")},
        SuppliedCase{"LenDataAtExecShorter", SQL_C_CHAR, SQL_VARCHAR, SQL_LEN_DATA_AT_EXEC(3), TextNul("abc")},
        SuppliedCase{"LenDataAtExecLonger", SQL_C_CHAR, SQL_CHAR, SQL_LEN_DATA_AT_EXEC(100), TextNul("abcde")},
        SuppliedCase{"Nts", SQL_C_CHAR, SQL_CHAR, SQL_NTS, TextNul("abcde")},
        SuppliedCase{"LengthBeyond", SQL_C_CHAR, SQL_CHAR, 50, TextNul("abcde")},
        SuppliedCase{"Binary", SQL_C_BINARY, SQL_VARBINARY, SQL_DATA_AT_EXEC, Raw({'a', 'b', 'c', 'd', 'e'})},
        SuppliedCase{"DefaultBinary", SQL_C_DEFAULT, SQL_BINARY, SQL_LEN_DATA_AT_EXEC(4), Raw({'a', 'b', 'c', 'd'})}),
    [](const testing::TestParamInfo<SuppliedCase>& i) { return i.param.name; });

// "xyz" can only be reported as not numeric if it was read as characters, so the diagnostic itself
// proves how SQL_C_DEFAULT was resolved.
TEST(ConversionLength, ABufferLengthOfMinusOneAtExecutionMeansText) {
    Bytes text = Text("xyz");
    SQLLEN length = SQL_DATA_AT_EXEC;
    BoundParameter p(SQL_C_DEFAULT, &length, nullptr, 1, 0, SQL_PARAM_INPUT, 0, SQL_NUMERIC, -1);
    p.SetCurrent(text.data());
    ExpectDiag(ConvertRecord(p), diag::kNonNumeric);
}

// Every pair the conversion has no rule for.
std::set<std::pair<int, int>> RefusedPairs() {
    std::set<std::pair<int, int>> refused;
    const int numeric[] = {SQL_C_BIT,    SQL_C_TINYINT, SQL_C_STINYINT, SQL_C_UTINYINT, SQL_C_SHORT, SQL_C_SSHORT,
                           SQL_C_USHORT, SQL_C_LONG,    SQL_C_SLONG,    SQL_C_ULONG,    SQL_C_FLOAT, SQL_C_DOUBLE};
    // Twelve numeric C types times six binary and date types give 72 pairs.
    for (int c : numeric)
        for (int s : {SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, SQL_DATE, SQL_TIME, SQL_TIMESTAMP})
            refused.insert({c, s});
    const int forDates[] = {SQL_BIT,           SQL_TINYINT, SQL_BIGINT,  SQL_BINARY,  SQL_VARBINARY,
                            SQL_LONGVARBINARY, SQL_NUMERIC, SQL_DECIMAL, SQL_INTEGER, SQL_SMALLINT,
                            SQL_FLOAT,         SQL_REAL,    SQL_DOUBLE};
    // Thirteen SQL types times three date C types add 39 pairs. With the two below, the set holds
    // 113.
    for (int s : forDates) {
        refused.insert({SQL_C_DATE, s});
        refused.insert({SQL_C_TIME, s});
        refused.insert({SQL_C_TIMESTAMP, s});
    }
    // A date has no time part and a time has no date part. Both may still go to a TIMESTAMP, and a
    // timestamp to either, so those pairs stay out of the set.
    refused.insert({SQL_C_DATE, SQL_TIME});
    refused.insert({SQL_C_TIME, SQL_DATE});
    return refused;
}

TEST(RefusedPairs, AreExactlyThoseWithoutAConversion) {
    const int cTypes[] = {SQL_C_BIT,    SQL_C_TINYINT, SQL_C_STINYINT,  SQL_C_UTINYINT, SQL_C_SHORT,  SQL_C_SSHORT,
                          SQL_C_USHORT, SQL_C_LONG,    SQL_C_SLONG,     SQL_C_ULONG,    SQL_C_FLOAT,  SQL_C_DOUBLE,
                          SQL_C_DATE,   SQL_C_TIME,    SQL_C_TIMESTAMP, SQL_C_CHAR,     SQL_C_BINARY, SQL_C_DEFAULT};
    const std::set<std::pair<int, int>> refused = RefusedPairs();
    for (int c : cTypes) {
        // The ODBC 2 type codes run without a gap from SQL_BIT (-7) to SQL_VARCHAR (12), apart
        // from 0, so the loop visits 19 SQL types for each of the 18 C types. Type 0 has its own
        // row in UnknownTypes.
        for (int s = SQL_BIT; s <= SQL_VARCHAR; ++s) {
            if (s == 0)
                continue;
            SCOPED_TRACE(testing::Message() << "C type " << c << ", SQL type " << s);
            // Zeros: a valid value of every fixed C type and the empty text.
            Outcome o = Convert(static_cast<SQLSMALLINT>(c), static_cast<SQLSMALLINT>(s), Bytes(32, 0), 0);
            // A pair with a conversion may still reject this particular value, for instance an
            // empty text for a date. Only state "07006" counts as refusing the pair.
            bool isRefused = !o.ok && o.state == "07006";
            // The comparison works both ways: a pair refused but not listed fails, and so does one
            // listed but converted.
            EXPECT_EQ(isRefused, refused.count({c, s}) == 1) << o.state << " " << o.text;
            if (isRefused)
                ExpectDiag(o, diag::kConversionNotSupported);
        }
    }
}

struct UnknownCase {
    const char* name;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
};

class UnknownTypes : public testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownTypes, AreRefusedAndNothingStaleRemains) {
    const UnknownCase& c = GetParam();
    int32_t v = 7;
    SQLLEN length = 4;
    BoundParameter p(SQL_C_LONG, &length, &v, 1, 0, SQL_PARAM_INPUT, 0, SQL_INTEGER, 4);
    // This first conversion has to succeed, otherwise there would be no old value for the rebind
    // to leave behind.
    ExpectBytes(ConvertRecord(p), Le(7, 4));
    // The application rebinds with a type without a conversion: the old
    // value must not be sent again.
    p.Rebind(c.cType, &length, &v, 0, SQL_PARAM_INPUT, 0, c.sqlType, 4);
    ExpectDiag(ConvertRecord(p), diag::kConversionNotSupported);
    // ConvertRecord reports empty bytes both for a null pointer and for a value of length 0, so
    // the pointer is checked directly.
    EXPECT_EQ(p.convertedValue, nullptr);
}

// These codes lie outside the ranges that RefusedPairs walks. SQL_TYPE_DATE is 91, not the
// SQL_DATE (9) that has a conversion, and SQL_C_NUMERIC is a struct even though its SQL type is an
// ordinary one.
INSTANTIATE_TEST_SUITE_P(Table, UnknownTypes,
                         testing::Values(UnknownCase{"GuidC", SQL_C_GUID, SQL_CHAR},
                                         UnknownCase{"IntervalC", SQL_C_INTERVAL_DAY, SQL_VARCHAR},
                                         UnknownCase{"NumericStructC", SQL_C_NUMERIC, SQL_NUMERIC},
                                         UnknownCase{"MadeUpC", 1234, SQL_INTEGER},
                                         UnknownCase{"WideVarcharSql", SQL_C_CHAR, SQL_WVARCHAR},
                                         UnknownCase{"TypeDateSql", SQL_C_CHAR, SQL_TYPE_DATE},
                                         UnknownCase{"ZeroSql", SQL_C_LONG, 0}),
                         [](const testing::TestParamInfo<UnknownCase>& i) { return i.param.name; });

TEST(UnknownTypes, NullNeedsNoConversion) {
    // SQL_WVARCHAR is refused when there is a value to convert; a NULL must be settled before the
    // types are looked at.
    Outcome o = Convert(SQL_C_WCHAR, SQL_WVARCHAR, Text("x"), SQL_NULL_DATA);
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.isNull);
}

// The server's native lengths size the value; one that differs from the
// value's form never reads or writes past either.
struct NativeCase {
    const char* name;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    vordo::NativeLengthIndex index;
    uint16_t length;
    Bytes value;
    SQLLEN indicator;
    Bytes expected;
};

class NativeLengths : public testing::TestWithParam<NativeCase> {};

TEST_P(NativeLengths, SizeTheConvertedValue) {
    const NativeCase& c = GetParam();
    // The shared table is const, so each case changes one entry in a copy and leaves the usual
    // lengths for the rest.
    uint16_t native[vordo::NL_COUNT];
    memcpy(native, kNativeLengths, sizeof native);
    native[c.index] = c.length;
    ExpectBytes(Convert(c.cType, c.sqlType, c.value, c.indicator, native), c.expected);
}

// A longer native length pads with zeros and a shorter one cuts the end, without a diagnostic.
// INTEGER of eight sends -1 as four 0xFF and four zeros, so the sign is not extended; INTEGER of
// two sends 0x10203 as 3, 2. DATE of four keeps year and month and drops the day. For NUMERIC the
// DECIMAL entry counts: the result has ten bytes although the NUMERIC entry still says 12.
INSTANTIATE_TEST_SUITE_P(
    Table, NativeLengths,
    testing::Values(
        NativeCase{"SmallintOfTwo", SQL_C_LONG, SQL_SMALLINT, vordo::NL_SMALLINT, 2, Host<int32_t>(5), 4, Raw({5, 0})},
        NativeCase{"IntegerOfEight", SQL_C_LONG, SQL_INTEGER, vordo::NL_INTEGER, 8, Host<int32_t>(-1), 4,
                   Raw({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
        NativeCase{"IntegerOfTwo", SQL_C_LONG, SQL_INTEGER, vordo::NL_INTEGER, 2, Host<int32_t>(0x10203), 4,
                   Raw({3, 2})},
        NativeCase{"DefaultIntegerOfEight", SQL_C_DEFAULT, SQL_INTEGER, vordo::NL_INTEGER, 8, Host<int32_t>(5), 4,
                   Raw({5, 0, 0, 0, 0, 0, 0, 0})},
        NativeCase{"DefaultBitOfFour", SQL_C_DEFAULT, SQL_BIT, vordo::NL_BIT, 4, Raw({1}), 1, Raw({1, 0, 0, 0})},
        NativeCase{"TimestampOfTwenty", SQL_C_DEFAULT, SQL_TIMESTAMP, vordo::NL_TIMESTAMP, 20,
                   Host(TIMESTAMP_STRUCT{1, 2, 3, 4, 5, 6, 7}), 16,
                   Raw({1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0, 0, 0, 0, 0, 0})},
        NativeCase{"DateOfFour", SQL_C_DATE, SQL_DATE, vordo::NL_DATE, 4, Host(DATE_STRUCT{1, 2, 3}), 6,
                   Raw({1, 0, 2, 0})},
        NativeCase{"NumericUsesTheDecimalLength", SQL_C_CHAR, SQL_NUMERIC, vordo::NL_DECIMAL, 10, Text("1"), SQL_NTS,
                   Raw({0, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0})},
        NativeCase{"BigintOfSixteen", SQL_C_LONG, SQL_BIGINT, vordo::NL_BIGINT, 16, Host<int32_t>(1), 4,
                   Raw({0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        NativeCase{"BinaryMatchesTheNativeLength", SQL_C_BINARY, SQL_INTEGER, vordo::NL_INTEGER, 8,
                   Raw({1, 2, 3, 4, 5, 6, 7, 8}), 8, Raw({1, 2, 3, 4, 5, 6, 7, 8})}),
    [](const testing::TestParamInfo<NativeCase>& i) { return i.param.name; });

// The parameter keeps pointers to v and length, so changing the variables is enough to give the
// next conversion new input without a rebind.
TEST(ConvertedValue, IsRebuiltAtEveryConversion) {
    int32_t v = 5;
    SQLLEN length = 4;
    BoundParameter p(SQL_C_LONG, &length, &v, 1, 0, SQL_PARAM_INPUT, 0, SQL_INTEGER, 4);
    ExpectBytes(ConvertRecord(p), Le(5, 4));
    length = SQL_NULL_DATA;
    Outcome o = ConvertRecord(p);
    EXPECT_TRUE(o.isNull);
    EXPECT_TRUE(o.bytes.empty());
    length = 4;
    v = 6;
    ExpectBytes(ConvertRecord(p), Le(6, 4));
    // 70000 exceeds SMALLINT's 32767. ExpectDiag also requires empty bytes, so the 6 converted
    // just before must be gone.
    v = 70000;
    p.fSqlType = SQL_SMALLINT;
    ExpectDiag(ConvertRecord(p), diag::kWholeDigitsLost);
}

TEST(ConvertedValue, MemoryFailureIsReported) {
    // Each conversion takes exactly one allocation, for its value.
    struct Row {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        Bytes value;
    };
    // The rows take different routes to a value: plain integer, text, BIGINT words, parsed
    // timestamp and binary. Each route has to check its own allocation.
    const Row rows[] = {{SQL_C_LONG, SQL_INTEGER, Host<int32_t>(5)},
                        {SQL_C_LONG, SQL_VARCHAR, Host<int32_t>(5)},
                        {SQL_C_LONG, SQL_BIGINT, Host<int32_t>(5)},
                        {SQL_C_CHAR, SQL_TIMESTAMP, Text("2001-02-03 04:05:06")},
                        {SQL_C_CHAR, SQL_BINARY, Text("ab")}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sqlType);
        Bytes buffer(r.value);
        // SQL_NTS measures the text rows by their NUL. The SQL_C_LONG rows must accept it too, or
        // they would fail on the length before reaching the allocation.
        SQLLEN length = SQL_NTS;
        BoundParameter p(r.cType, &length, buffer.data(), 1, 0, SQL_PARAM_INPUT, 0, r.sqlType, 0);
        // Armed only after the buffer and parameter exist, so that the conversion's allocation is
        // the one hit, and reset straight afterwards so that a failure not used up cannot carry
        // over into the next row.
        vordo::ArmAllocationFailure(1);
        Outcome o = ConvertRecord(p);
        vordo::ArmAllocationFailure(0);
        ExpectDiag(o, diag::kMemory);
    }
}

}  // namespace
