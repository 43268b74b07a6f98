/*
 * Turns the bytes of one statement parameter into the Value handed to the engine.
 * DecodeParameterValue settles null first, then checks the length of types that have a fixed one,
 * and only then switches on the SQL type, so the fixed-size cases read their bytes without further
 * checks. Decimals and dates go through helpers that pick or format the value. On failure it
 * returns false with error filled in and value left as it was.
 */
#include "parameter_values.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datetime_text.h"
#include "native_lengths.h"
#include "types/bigint_form.h"
#include "types/packed_decimal.h"

namespace vordad {

namespace {

// Little-endian, whatever the host's order or the pointer's alignment: the bytes 34 12 (hex) give
// 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    // Bytes are widened before the shift; as a plain int, a high byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

template <class T>
T Raw(const uint8_t* p) {
    // Copied because p need not be aligned for T. Unlike U16 and U32, this takes the bytes in the
    // host's order.
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Significant digits of a plain decimal text ("-0.0120" has 2).
size_t SignificantDigits(const std::string& text) {
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9')
            d += c;
    // Leading zeros never count. Trailing ones count only without a decimal point: "120" has 3
    // digits, "0.120" has 2.
    size_t first = d.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    size_t last = d.find_last_not_of('0');
    if (text.find('.') == std::string::npos)
        last = d.size() - 1;  // zeros of the integral part count
    return last - first + 1;
}

// Integral values bind as integers and short ones as reals, so that the
// engine compares them as numbers; longer ones keep their exact digits.
Value DecimalValue(const vordo::PackedDecimal& pd) {
    char text[vordo::PackedDecimal::kTextSize];
    pd.ToText(text, sizeof text);
    std::string s = text;
    if (s.find('.') == std::string::npos) {
        char* end = nullptr;
        // Cleared so that errno afterwards speaks of this strtoll alone. An integer beyond 64 bits
        // sets it and falls through to the digit count.
        errno = 0;
        long long v = strtoll(s.c_str(), &end, 10);
        if (!errno && *end == '\0')
            return Value::Int(v);
    }
    // A double holds any 15 decimal digits faithfully, but not always 16. So "12.50", with 3
    // digits, becomes the real 12.5, and a longer value stays text.
    if (SignificantDigits(s) <= 15)
        return Value::Double(strtod(s.c_str(), nullptr));
    return Value::Text(s);
}

// Reads 16-bit fields in order: hour, minute, second for a time; year, month, day for a date. A
// timestamp has all six and then a 32-bit fraction at offset 12, 16 bytes in all.
Value DateTimeValue(const uint8_t* p, int sqlType) {
    DateTimeParts parts;
    if (sqlType == kSqlTime) {
        parts.hour = U16(p);
        parts.minute = U16(p + 2);
        parts.second = U16(p + 4);
        return Value::Text(FormatDateTime(parts, DateTimeKind::Time));
    }
    // The year is the only signed field.
    parts.year = static_cast<int16_t>(U16(p));
    parts.month = U16(p + 2);
    parts.day = U16(p + 4);
    if (sqlType == kSqlDate)
        return Value::Text(FormatDateTime(parts, DateTimeKind::Date));
    parts.hour = U16(p + 6);
    parts.minute = U16(p + 8);
    parts.second = U16(p + 10);
    parts.fraction = U32(p + 12);
    return Value::Text(FormatDateTime(parts, DateTimeKind::Timestamp));
}

}  // namespace

bool DecodeParameterValue(int sqlType, const uint8_t* data, uint32_t length, bool isNull, unsigned number,
                          Value& value, ServerError& error) {
    if (isNull) {
        value = Value::Null();
        return true;
    }
    // Zero means the type has no fixed length, and the check is skipped.
    uint16_t native = NativeLengthOf(sqlType);
    if (native && length != native) {
        error = VORDAD_ERRORF("07006", 0, "parameter %u of type %s has %u data bytes instead of %u", number,
                              SqlTypeName(sqlType), length, native);
        return false;
    }
    switch (sqlType) {
    case kSqlBit:
        value = Value::Int(data[0]);
        return true;
    case kSqlTinyInt:
        // The sign is kept: the byte 0xff becomes -1, whereas the BIT case above would give 255.
        value = Value::Int(static_cast<int8_t>(data[0]));
        return true;
    case kSqlSmallInt:
        value = Value::Int(static_cast<int16_t>(U16(data)));
        return true;
    case kSqlInteger:
        value = Value::Int(static_cast<int32_t>(U32(data)));
        return true;
    case kSqlReal:
        value = Value::Double(Raw<float>(data));
        return true;
    case kSqlFloat:
    case kSqlDouble:
        value = Value::Double(Raw<double>(data));
        return true;
    case kSqlBigInt: {
        vordo::BigIntForm form;
        int64_t v = 0;
        // A form that cannot be decoded and a number too large for int64_t are reported alike.
        if (!form.Decode(data, length) || !form.ToInt64(&v)) {
            error = VORDAD_ERRORF("22003", 0, "BIGINT parameter %u is out of the 64-bit range", number);
            return false;
        }
        value = Value::Int(v);
        return true;
    }
    case kSqlNumeric:
    case kSqlDecimal: {
        vordo::PackedDecimal pd;
        if (!pd.DecodeParameter(data, length)) {
            error = VORDAD_ERRORF("22005", 0, "%s parameter %u holds a digit above 9", SqlTypeName(sqlType), number);
            return false;
        }
        value = DecimalValue(pd);
        return true;
    }
    case kSqlDate:
    case kSqlTime:
    case kSqlTimestamp:
        value = DateTimeValue(data, sqlType);
        return true;
    case kSqlChar:
    case kSqlVarChar:
    case kSqlLongVarChar: {
        // The converted length counts the terminator; the text ends there.
        const void* nul = length ? memchr(data, 0, length) : nullptr;
        // The bytes "ab", 0, "c" give the text "ab"; without a zero byte all of length is used.
        size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : length;
        value = Value::Text(n ? std::string(reinterpret_cast<const char*>(data), n) : std::string());
        return true;
    }
    case kSqlBinary:
    case kSqlVarBinary:
    case kSqlLongVarBinary:
        // Zero bytes are data here, so nothing is cut as it is for text.
        value = Value::Blob(length ? std::string(reinterpret_cast<const char*>(data), length) : std::string());
        return true;
    }
    // Reached only for a type without a case, since each case returns.
    error = VORDAD_ERRORF("07006", 0, "parameter %u has the unknown SQL type %d", number, sqlType);
    return false;
}

}  // namespace vordad
