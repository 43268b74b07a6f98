#include "values/decimal_value.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>

namespace vordad {

namespace {

constexpr size_t kMost = vordo::PackedDecimal::kDigits;

// digits[0..n) (the first nonzero; none for zero) times ten to the
// exponent into the packed form, widened with zeros to at least `scale`
// fraction digits where the sixteen allow. digits has room for kMost.
bool Pack(char* digits, size_t n, long exponent, bool negative, int scale, vordo::PackedDecimal& out) {
    out.Clear();
    if (n == 0)
        return true;  // zero, exponent 0
    while (n > 1 && digits[n - 1] == '0') {
        --n;
        ++exponent;
    }
    while (n < kMost && (exponent > -scale || exponent > 0)) {
        digits[n++] = '0';
        --exponent;
    }
    if (exponent < -128 || exponent > 127)
        return false;
    for (size_t k = 0; k < n; ++k)
        out.SetDigit(static_cast<unsigned>(n - 1 - k), static_cast<unsigned>(digits[k] - '0'));
    out.exponent = static_cast<int8_t>(exponent);
    out.sign = negative ? 1 : 0;
    return true;
}

constexpr size_t kRealTextSize = 32;

// to_chars gives what printf's "%.15g" gives, without its per-call cost on
// every value of every row. Returns the length.
size_t PutRealText(double v, char (&text)[kRealTextSize]) {
    char* end = std::to_chars(text, text + sizeof text - 2, v, std::chars_format::general, 15).ptr;
    if (std::isfinite(v) && std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
        *end++ = '.';
        *end++ = '0';
    }
    return static_cast<size_t>(end - text);
}

// The fifteen-digit rounding of a real, as its text would give it, found
// without formatting when it is a short decimal: an integer m below 10^15
// with m / 10^k converting back to the same real is that rounding, because
// a double's spacing is under a ninth of a fifteen-digit decimal's. The
// division is exact-rounded (m and 10^k are exact doubles), so a wrong
// guess of m is only a miss. False when none is found.
bool ShortDecimal(double v, uint64_t& m, int& k) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double a = std::fabs(v);
    for (int i = 0; i < static_cast<int>(sizeof kPowers / sizeof kPowers[0]); ++i) {
        double scaled = a * kPowers[i];
        if (!(scaled < 1e15))
            return false;
        double r = std::nearbyint(scaled);
        if (r / kPowers[i] == a) {
            m = static_cast<uint64_t>(r);
            k = i;
            return true;
        }
    }
    return false;
}

}  // namespace

bool DecimalFromText(std::string_view text, int scale, vordo::PackedDecimal& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Significant digits without leading zeros; zeros after the last
    // nonzero digit wait in `zeros` until another digit follows them, so
    // that a long run of trailing zeros needs no room.
    char digits[kMost];
    size_t n = 0, zeros = 0;
    bool tooMany = false;
    long exponent = 0;
    bool anyDigit = false, point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (c == '0') {
                if (n)
                    ++zeros;
            } else {
                if (n + zeros + 1 > kMost)
                    tooMany = true;
                for (; zeros && !tooMany; --zeros)
                    digits[n++] = '0';
                if (!tooMany)
                    digits[n++] = c;
            }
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
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            if (e < 100000)
                e = e * 10 + (text[i] - '0');
        if (i == start)
            return false;
        exponent += expNegative ? -e : e;
    }
    if (i != text.size() || tooMany)
        return false;
    return Pack(digits, n, exponent + static_cast<long>(zeros), negative, scale, out);
}

std::string IntegerText(int64_t v) {
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string RealText(double v) {
    char text[kRealTextSize];
    return std::string(text, PutRealText(v, text));
}

bool DecimalFromValue(const Value& value, int scale, vordo::PackedDecimal& out, ServerError& error, unsigned column) {
    char buffer[kRealTextSize];
    std::string_view text;
    switch (value.kind) {
    case Value::Kind::Integer:
        text = std::string_view(
            buffer, static_cast<size_t>(std::to_chars(buffer, buffer + sizeof buffer, value.integer).ptr - buffer));
        break;
    case Value::Kind::Real: {
        if (!std::isfinite(value.real)) {
            error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value of column %u is not a finite number", column);
            return false;
        }
        uint64_t m = 0;
        int k = 0;
        if (ShortDecimal(value.real, m, k)) {
            size_t n = m ? static_cast<size_t>(std::to_chars(buffer, buffer + kMost, m).ptr - buffer) : 0;
            if (Pack(buffer, n, -k, std::signbit(value.real), scale, out))
                return true;
            error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value of column %u does not fit in 16 decimal digits",
                                  column);
            return false;
        }
        text = std::string_view(buffer, PutRealText(value.real, buffer));
        break;
    }
    case Value::Kind::Text: text = value.bytes; break;
    default:
        error =
            VORDAD_ERRORF(States::kRestrictedDataType, 0, "value of column %u cannot be converted to a number", column);
        return false;
    }
    if (!DecimalFromText(text, scale, out)) {
        bool numeric = !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
        error = numeric ? VORDAD_ERRORF(States::kNumericOutOfRange, 0,
                                        "value of column %u does not fit in 16 decimal digits", column)
                        : VORDAD_ERRORF(States::kErrorInAssignment, 0, "value of column %u is not numeric", column);
        return false;
    }
    return true;
}

}  // namespace vordad
