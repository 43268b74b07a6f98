#include "values/parameter_values.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "values/datetime_text.h"
#include "values/native_lengths.h"
#include "types/bigint_form.h"
#include "types/packed_decimal.h"

namespace vordad {

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

template <class T>
T Raw(const uint8_t* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Significant digits of a plain decimal text ("-0.0120" has 2).
size_t SignificantDigits(std::string_view text) {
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
    if (first == std::string_view::npos)
        return 0;
    if (text.find('.') == std::string_view::npos)
        last = count - 1;  // zeros of the integral part count
    return last - first + 1;
}

// In place: the value's buffer is reused from one execution to the next.
// A decimal text of at most fifteen significant digits with a point, as
// strtod reads it: those digits (an exact double) divided by an exact power
// of ten is the correctly rounded value. Longer fractions go to strtod.
double RealOfShortDecimal(const char* text, size_t n) {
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
            fraction += point;
        }
    }
    if (fraction >= sizeof kPowers / sizeof kPowers[0])
        return strtod(text, nullptr);
    double v = static_cast<double>(digits) / kPowers[fraction];
    return negative ? -v : v;
}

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
    if (n >= sizeof text)
        n = sizeof text - 1;
    std::string_view s(text, n);
    if (s.find('.') == std::string_view::npos) {
        long long v = 0;
        auto [end, ec] = std::from_chars(text, text + n, v);
        if (ec == std::errc() && end == text + n) {
            value = Value::Int(v);
            return;
        }
    }
    if (SignificantDigits(s) <= 15) {
        value = Value::Double(RealOfShortDecimal(text, n));
        return;
    }
    SetBytes(value, Value::Kind::Text, text, n);
}

void SetDateTime(Value& value, const uint8_t* p, int sqlType) {
    DateTimeParts parts;
    DateTimeKind kind = DateTimeKind::Timestamp;
    if (sqlType == kSqlTime) {
        kind = DateTimeKind::Time;
        parts.hour = U16(p);
        parts.minute = U16(p + 2);
        parts.second = U16(p + 4);
    } else {
        parts.year = static_cast<int16_t>(U16(p));
        parts.month = U16(p + 2);
        parts.day = U16(p + 4);
        if (sqlType == kSqlDate) {
            kind = DateTimeKind::Date;
        } else {
            parts.hour = U16(p + 6);
            parts.minute = U16(p + 8);
            parts.second = U16(p + 10);
            parts.fraction = U32(p + 12);
        }
    }
    char text[kDateTimeTextSize];
    SetBytes(value, Value::Kind::Text, text, PutDateTime(parts, kind, text));
}

}  // namespace

bool DecodeParameterValue(int sqlType, const uint8_t* data, uint32_t length, bool isNull, unsigned number,
                          Value& value, ServerError& error) {
    if (isNull) {
        value = Value::Null();
        return true;
    }
    uint16_t native = NativeLengthOf(sqlType);
    if (native && length != native) {
        error = VORDAD_ERRORF(States::kRestrictedDataType, 0, "parameter %u of type %s has %u data bytes instead of %u", number,
                              SqlTypeName(sqlType), length, native);
        return false;
    }
    switch (sqlType) {
    case kSqlBit:
        value = Value::Int(data[0]);
        return true;
    case kSqlTinyInt:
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
        if (!form.Decode(data, length) || !form.ToInt64(&v)) {
            error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "BIGINT parameter %u is out of the 64-bit range", number);
            return false;
        }
        value = Value::Int(v);
        return true;
    }
    case kSqlNumeric:
    case kSqlDecimal: {
        vordo::PackedDecimal pd;
        if (!pd.DecodeParameter(data, length)) {
            error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "%s parameter %u holds a digit above 9", SqlTypeName(sqlType), number);
            return false;
        }
        SetDecimal(value, pd);
        return true;
    }
    case kSqlDate:
    case kSqlTime:
    case kSqlTimestamp:
        SetDateTime(value, data, sqlType);
        return true;
    case kSqlChar:
    case kSqlVarChar:
    case kSqlLongVarChar: {
        // The converted length counts the terminator; the text ends there.
        const void* nul = length ? memchr(data, 0, length) : nullptr;
        size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : length;
        SetBytes(value, Value::Kind::Text, data, n);
        return true;
    }
    case kSqlBinary:
    case kSqlVarBinary:
    case kSqlLongVarBinary:
        SetBytes(value, Value::Kind::Blob, data, length);
        return true;
    }
    error = VORDAD_ERRORF(States::kRestrictedDataType, 0, "parameter %u has the unknown SQL type %d", number, sqlType);
    return false;
}

}  // namespace vordad
