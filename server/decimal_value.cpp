/*
 * Converts values to packed decimals and numbers to text. DecimalFromValue first writes an integer
 * or real as text, so that parsing, scaling and range checks happen once, in DecimalFromText.
 */
#include "decimal_value.h"

#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace vordad {

// The number is kept as digits times ten to the exponent. With scale 2, "-12.50" is read as 1250
// and -2, stripped to 125 and -1, then padded back to 1250 and -2. Until the syntax is accepted,
// out is left untouched.
bool DecimalFromText(const std::string& text, int scale, vordo::PackedDecimal& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string digits;  // significant digits, no leading zeros
    long exponent = 0;
    bool anyDigit = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (isdigit(static_cast<unsigned char>(c))) {
            anyDigit = true;
            // Leading zeros are dropped but still move the exponent after the point: "0.05" gives
            // digit 5 and exponent -2.
            if (!(digits.empty() && c == '0'))
                digits += c;
            if (point)
                --exponent;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            expNegative = text[i++] == '-';
        long e = 0;
        size_t start = i;
        // The cap keeps a long exponent from overflowing, while the loop still consumes its
        // remaining digits.
        for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i)
            if (e < 100000)
                e = e * 10 + (text[i] - '0');
        if (i == start)
            return false;
        exponent += expNegative ? -e : e;
    }
    // Anything left over, even a trailing space, rejects the text.
    if (i != text.size())
        return false;

    out.Clear();
    // This returns before the sign is stored, so "-0" gives the same result as "0".
    if (digits.empty())
        return true;  // zero, exponent 0
    // Stripping comes before the length check, so a 1 followed by twenty zeros fits as one digit
    // with exponent 20.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.size() > vordo::PackedDecimal::kDigits)
        return false;
    // Padding leaves the value unchanged and never rounds: "1.234" at scale 2 keeps its exponent
    // of -3.
    while (digits.size() < vordo::PackedDecimal::kDigits && (exponent > -scale || exponent > 0)) {
        digits += '0';
        --exponent;
    }
    if (exponent < -128 || exponent > 127)
        return false;
    size_t n = digits.size();
    // Position 0 holds the least significant digit, so the text is stored in reverse.
    for (size_t k = 0; k < n; ++k)
        out.SetDigit(static_cast<unsigned>(n - 1 - k), static_cast<unsigned>(digits[k] - '0'));
    out.exponent = static_cast<int8_t>(exponent);
    out.sign = negative ? 1 : 0;
    return true;
}

std::string IntegerText(int64_t v) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// to_chars gives what printf's "%.15g" gives, without its per-call cost on
// every value of every row.
std::string RealText(double v) {
    char text[64];
    // Fifteen digits hide binary noise: the sum of 0.1 and 0.2 becomes 0.3.
    auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15).ptr;
    std::string s(text, end);
    // Whole numbers gain ".0" so that they still read as reals: 3 becomes "3.0".
    if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

bool DecimalFromValue(const Value& value, int scale, vordo::PackedDecimal& out, ServerError& error, unsigned column) {
    std::string text;
    switch (value.kind) {
    case Value::Kind::Integer:
        text = IntegerText(value.integer);
        break;
    case Value::Kind::Real:
        // Caught here because the text of an infinity would otherwise be reported as not numeric.
        if (!std::isfinite(value.real)) {
            error = VORDAD_ERRORF("22003", 0, "value of column %u is not a finite number", column);
            return false;
        }
        text = RealText(value.real);
        break;
    case Value::Kind::Text:
        text = value.bytes;
        break;
    default:
        error = VORDAD_ERRORF("07006", 0, "value of column %u cannot be converted to a number", column);
        return false;
    }
    if (!DecimalFromText(text, scale, out)) {
        // DecimalFromText does not say why it failed, so the characters choose the state: "1e999"
        // gives 22003 and "12a" gives 22005.
        bool numeric = !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos;
        error = numeric ? VORDAD_ERRORF("22003", 0, "value of column %u does not fit in 16 decimal digits", column)
                        : VORDAD_ERRORF("22005", 0, "value of column %u is not numeric", column);
        return false;
    }
    return true;
}

}  // namespace vordad
