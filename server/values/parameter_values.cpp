/*
 * Turns one bound parameter from its wire bytes into the value the engine compares and stores.
 * DecodeParameterValue settles NULL first, then holds a fixed-size type to its exact byte count,
 * and finally calls the coder found by type code in a constant table. That order matters, because
 * the numeric and date coders read their bytes without a size check of their own. Decimals take a
 * further step through SetDecimal, which picks an integer, a real or text by how many digits the
 * value needs. A refused value leaves the target as it was and puts a record in error.
 */
#include "values/parameter_values.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "values/datetime_text.h"
#include "values/native_lengths.h"
#include "wire/bigint_form.h"
#include "wire/packed_decimal.h"
#include "wire/little_endian.h"
#include "wire/datetime_form.h"
#include "values/sql_type_table.h"

namespace vordad {

namespace {

// Significant digits of a plain decimal text ("-0.0120" has 2).
size_t SignificantDigits(std::string_view text) {
    // Both positions count digits, not characters, so a sign or point shifts nothing. In "-0.0120"
    // the digits are 0 0 1 2 0, first is 2 and last is 3, which gives 3 - 2 + 1 = 2.
    size_t first = std::string_view::npos, last = 0, count = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        if (c != '0' && first == std::string_view::npos)
            first = count;
        if (c != '0')
            last = count;
        ++count;
    }
    // No digit but zeros was seen, so first was never set and the subtraction below would have no
    // meaning.
    if (first == std::string_view::npos)
        return 0;
    // "1200" counts four digits, while the closing zeros of "1.200" are dropped and leave two.
    if (text.find('.') == std::string_view::npos)
        last = count - 1;  // zeros of the integral part count
    return last - first + 1;
}

// In place: the value's buffer is reused from one execution to the next.
// A decimal text of at most fifteen significant digits with a point, as
// strtod reads it: those digits (an exact double) divided by an exact power
// of ten is the correctly rounded value. Longer fractions go to strtod.
double RealOfShortDecimal(const char* text, size_t n) {
    // Each power of ten up to 1e22 is exactly a double, which is why the table ends there; 1e23 is
    // not.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t digits = 0;
    size_t fraction = 0;
    bool negative = false, point = false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '-')
            negative = true;
        else if (c == '.')
            point = true;
        else if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<unsigned>(c - '0');
            // point adds 1 for every digit after the decimal point and 0 before it. "-12.50" gives
            // digits 1250 and fraction 2, then 1250 / 100 = 12.5, negated at the end.
            fraction += point;
        }
    }
    // Too many fraction digits for the table. strtod takes no length, so text has to end in a
    // terminator as well as having n characters.
    if (fraction >= sizeof kPowers / sizeof kPowers[0])
        return strtod(text, nullptr);
    double v = static_cast<double>(digits) / kPowers[fraction];
    return negative ? -v : v;
}

// Sets kind and bytes and leaves integer and real with whatever they held, so readers must go by
// kind. With n of 0 the data pointer is not used.
void SetBytes(Value& value, Value::Kind kind, const void* data, size_t n) {
    value.kind = kind;
    if (n)
        value.bytes.assign(static_cast<const char*>(data), n);
    else
        value.bytes.clear();
}

// Integral values bind as integers and short ones as reals, so that the
// engine compares them as numbers; longer ones keep their exact digits.
void SetDecimal(Value& value, const vordo::PackedDecimal& pd) {
    char text[vordo::PackedDecimal::kTextSize];
    size_t n = pd.ToText(text, sizeof text);
    // Keeps the view inside the buffer, should the reported length reach the buffer's size.
    if (n >= sizeof text)
        n = sizeof text - 1;
    std::string_view s(text, n);
    if (s.find('.') == std::string_view::npos) {
        long long v = 0;
        auto [end, ec] = std::from_chars(text, text + n, v);
        // The whole text must be consumed without overflow. An integral value beyond 64 bits fails
        // here; having at least 19 digits, it also fails the fifteen-digit test below and is bound
        // as text.
        if (ec == std::errc() && end == text + n) {
            value = Value::Int(v);
            return;
        }
    }
    // Fifteen digits is the limit up to which a decimal survives the trip through a double
    // unchanged: a number of that length lies below 2^53, about 9.0e15.
    if (SignificantDigits(s) <= 15) {
        value = Value::Double(RealOfShortDecimal(text, n));
        return;
    }
    SetBytes(value, Value::Kind::Text, text, n);
}

// One coder per SQL type: the engine value of a form whose size is
// already checked, or false with the record.
using ParameterCoder = bool (*)(int sqlType, const uint8_t* data, uint32_t length, unsigned number, Value& value,
                                ServerError& error);

bool DecodeBit(int, const uint8_t* data, uint32_t, unsigned, Value& value, ServerError&) {
    // The byte is taken unsigned and as it stands, so it is not reduced to 0 or 1 here.
    value = Value::Int(data[0]);
    return true;
}

bool DecodeTinyInt(int, const uint8_t* data, uint32_t, unsigned, Value& value, ServerError&) {
    // The signed cast comes before the widening to 64 bits: 0xFF binds as -1, not 255.
    value = Value::Int(static_cast<int8_t>(data[0]));
    return true;
}

bool DecodeSmallInt(int, const uint8_t* data, uint32_t, unsigned, Value& value, ServerError&) {
    // LoadU16 yields an unsigned number; the cast restores the sign, so 0xFFFE becomes -2.
    // DecodeInteger does the same with 32 bits.
    value = Value::Int(static_cast<int16_t>(vordo::LoadU16(data)));
    return true;
}

bool DecodeInteger(int, const uint8_t* data, uint32_t, unsigned, Value& value, ServerError&) {
    value = Value::Int(static_cast<int32_t>(vordo::LoadU32(data)));
    return true;
}

bool DecodeReal(int, const uint8_t* data, uint32_t, unsigned, Value& value, ServerError&) {
    value = Value::Double(vordo::LoadF32(data));
    return true;
}

bool DecodeDouble(int, const uint8_t* data, uint32_t, unsigned, Value& value, ServerError&) {
    value = Value::Double(vordo::LoadF64(data));
    return true;
}

bool DecodeBigInt(int, const uint8_t* data, uint32_t length, unsigned number, Value& value, ServerError& error) {
    vordo::BigIntForm form;
    int64_t v = 0;
    // A malformed form and one too large for int64_t end in the same record. v reaches the value
    // after both steps succeed.
    if (!form.Decode(data, length) || !form.ToInt64(&v)) {
        error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "BIGINT parameter %u is out of the 64-bit range", number);
        return false;
    }
    value = Value::Int(v);
    return true;
}

bool DecodeDecimal(int sqlType, const uint8_t* data, uint32_t length, unsigned number, Value& value,
                   ServerError& error) {
    // Serves NUMERIC and DECIMAL alike; sqlType is needed just to name the type in the message.
    vordo::PackedDecimal pd;
    if (!pd.DecodeParameter(data, length)) {
        error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "%s parameter %u holds a digit above 9",
                              SqlTypeName(sqlType), number);
        return false;
    }
    SetDecimal(value, pd);
    return true;
}

// Bound as the ISO text the database keeps.
template <DateTimeKind kKind>
bool DecodeDateTime(int, const uint8_t* data, uint32_t length, unsigned, Value& value, ServerError&) {
    // The kind is a template argument, so one body yields three functions that fit the coder's
    // signature. PutDateTime's result is the length of the text to keep.
    DateTimeParts parts;
    parts.Decode(kKind, data, length);
    char text[kDateTimeTextSize];
    SetBytes(value, Value::Kind::Text, text, PutDateTime(parts, kKind, text));
    return true;
}

bool DecodeText(int, const uint8_t* data, uint32_t length, unsigned, Value& value, ServerError&) {
    // The converted length counts the terminator; the text ends there.
    const void* nul = length ? memchr(data, 0, length) : nullptr;
    // Five bytes "ab", zero, "cd" bind as "ab". Without a zero byte all of length is text.
    size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : length;
    SetBytes(value, Value::Kind::Text, data, n);
    return true;
}

bool DecodeBinary(int, const uint8_t* data, uint32_t length, unsigned, Value& value, ServerError&) {
    // Zero bytes are data here, so the full length is kept, unlike in DecodeText.
    SetBytes(value, Value::Kind::Blob, data, length);
    return true;
}

// FLOAT shares the coder of DOUBLE, since its native length is 8 bytes too; REAL has 4.
constexpr SqlTypeEntry<ParameterCoder> kParameterCoderList[] = {
    {kSqlBit, DecodeBit},
    {kSqlTinyInt, DecodeTinyInt},
    {kSqlSmallInt, DecodeSmallInt},
    {kSqlInteger, DecodeInteger},
    {kSqlBigInt, DecodeBigInt},
    {kSqlReal, DecodeReal},
    {kSqlFloat, DecodeDouble},
    {kSqlDouble, DecodeDouble},
    {kSqlNumeric, DecodeDecimal},
    {kSqlDecimal, DecodeDecimal},
    {kSqlDate, DecodeDateTime<DateTimeKind::Date>},
    {kSqlTime, DecodeDateTime<DateTimeKind::Time>},
    {kSqlTimestamp, DecodeDateTime<DateTimeKind::Timestamp>},
    {kSqlChar, DecodeText},
    {kSqlVarChar, DecodeText},
    {kSqlLongVarChar, DecodeText},
    {kSqlBinary, DecodeBinary},
    {kSqlVarBinary, DecodeBinary},
    {kSqlLongVarBinary, DecodeBinary},
};

// Built at compile time. Type code 0 lies within the table's range but has no entry, so Find gives
// a null pointer for it, just as for codes outside the range.
constexpr SqlTypeTable<ParameterCoder> kParameterCoders(kParameterCoderList);

}  // namespace

bool DecodeParameterValue(int sqlType, const uint8_t* data, uint32_t length, bool isNull, unsigned number, Value& value,
                          ServerError& error) {
    // NULL comes before the checks on length and type, so it is accepted whatever those two hold.
    if (isNull) {
        value = Value::Null();
        return true;
    }
    uint16_t native = NativeLengthOf(sqlType);
    // A native length of 0 means the type has no fixed size, and text and binary pass with any
    // length. An INTEGER with 2 bytes is refused, because its coder would read 4.
    if (native && length != native) {
        error = VORDAD_ERRORF(States::kRestrictedDataType, 0, "parameter %u of type %s has %u data bytes instead of %u",
                              number, SqlTypeName(sqlType), length, native);
        return false;
    }
    if (ParameterCoder decode = kParameterCoders.Find(sqlType))
        return decode(sqlType, data, length, number, value, error);
    error = VORDAD_ERRORF(States::kRestrictedDataType, 0, "parameter %u has the unknown SQL type %d", number, sqlType);
    return false;
}

}  // namespace vordad
