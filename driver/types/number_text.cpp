#include "types/number_text.h"

#include <charconv>
#include <cstring>

namespace vordo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Beyond this no double or form is reached, and the sums below cannot
// overflow.
constexpr long kExponentLimit = 100000;

}  // namespace

bool NumberText::Read(const char* text, size_t size, NumberForm form) {
    *this = NumberText();
    const char* p = text;
    const char* end = text + (text ? strnlen(text, size) : 0);
    while (p < end && IsBlank(*p))
        ++p;
    if (p < end && (*p == '-' || *p == '+'))
        negative_ = *p++ == '-';
    mantissa_ = p;
    size_t digits = 0;
    // SIZE_MAX means no point seen yet; a second point ends the loop and fails the end check
    // below.
    pointAt_ = SIZE_MAX;
    for (; p < end; ++p) {
        if (IsDigit(*p))
            ++digits;
        else if (*p == '.' && pointAt_ == SIZE_MAX)
            pointAt_ = size_t(p - mantissa_);
        else
            break;
    }
    mantissaSize_ = size_t(p - mantissa_);
    if (pointAt_ == SIZE_MAX)
        pointAt_ = mantissaSize_;
    if (digits == 0)
        return false;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        if (form != NumberForm::kWithExponent)
            return false;
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+'))
            negativeExponent = *p++ == '-';
        const char* first = p;
        // Digits past the limit are still consumed but no longer added, so "1e99999999" stops at
        // 999999.
        for (; p < end && IsDigit(*p); ++p) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (*p - '0');
        }
        if (p == first)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    end_ = p;
    while (p < end && IsBlank(*p))
        ++p;
    if (p != end)
        return false;

    // Digit indexes skip the point: "100.50" has five digits, with the last non-zero one at index
    // 3.
    size_t last = digits;
    for (size_t i = 0; i < digits; ++i) {
        if (DigitAt(i) != '0') {
            if (significant_ == 0)
                firstSignificant_ = i;
            last = i;
            ++significant_;
        }
    }
    if (significant_ == 0)
        return true;
    // The count of non-zero digits becomes a span that includes inner zeros: "100.50" gives 1005,
    // and its power is 0 - 2 + 1 = -1.
    significant_ = last - firstSignificant_ + 1;
    // The digits after the point, and the zeros after the last non-zero
    // digit, move the power.
    size_t fractionDigits = pointAt_ < mantissaSize_ ? mantissaSize_ - pointAt_ - 1 : 0;
    long trailingZeros = long(digits - 1 - last);
    power_ = exponent - long(fractionDigits) + trailingZeros;
    return true;
}

char NumberText::DigitAt(size_t i) const { return mantissa_[i < pointAt_ ? i : i + 1]; }

char NumberText::Significant(size_t i) const { return DigitAt(firstSignificant_ + i); }

bool NumberText::Whole(uint64_t* magnitude, bool* fraction) const {
    *magnitude = 0;
    *fraction = false;
    if (significant_ == 0)
        return true;
    // Digits left of the point: "12.5" has 3 - 1 = 2, "0.05" has 1 - 2 = -1 and so a whole part of
    // 0.
    long wholeDigits = long(significant_) + power_;
    if (power_ < 0)
        *fraction = true;  // the last significant digit lies below the point
    if (wholeDigits <= 0)
        return true;
    // 2^64 - 1 has 20 digits.
    if (wholeDigits > 20)
        return false;
    uint64_t v = 0;
    for (long i = 0; i < wholeDigits; ++i) {
        // Positions past the last significant digit are the zeros that Power() stands for, as in
        // "1200".
        unsigned digit = size_t(i) < significant_ ? unsigned(Significant(size_t(i)) - '0') : 0;
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *magnitude = v;
    return true;
}

bool NumberText::ToDouble(double* value) const {
    double d = 0;
    if (significant_ != 0) {
        std::from_chars_result read = std::from_chars(mantissa_, end_, d, std::chars_format::general);
        if (read.ec == std::errc::result_out_of_range) {
            // Too large when the leading digit is at 10^0 or above.
            if (long(significant_) - 1 + power_ >= 0)
                return false;
            d = 0;
        } else if (read.ec != std::errc() || read.ptr != end_) {
            return false;
        }
    }
    *value = negative_ ? -d : d;
    return true;
}

}  // namespace vordo
