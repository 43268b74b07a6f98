// Reading a text as a number: the one reader of every conversion from text
// to a number, results and parameters alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

// Which numbers a target takes: the exact ones (an optional sign, digits and
// an optional fraction: "-2", "+7", "5.", ".5") or also those with a power
// of ten ("1e3", "-2.5E-7"), as the approximate types take them.
enum class NumberForm : uint8_t { kExact, kWithExponent };

// A number as its text wrote it: value = ±(digits) × 10^exponent, the digits
// read from the whole part and then the fraction, without the point.
class NumberText {
public:
    // False when the text is no number of the form: blanks may surround it,
    // nothing else; the text ends at its first NUL or after size characters.
    // Independent of the locale.
    bool Read(const char* text, size_t size, NumberForm form);

    bool Negative() const { return negative_; }
    bool IsZero() const { return significant_ == 0; }
    // Significant digits, from the first non-zero one to the last non-zero
    // one, and the power of ten of the last of them: value = ±D × 10^Power().
    size_t SignificantDigits() const { return significant_; }
    char Significant(size_t i) const;  // '0' to '9'; i < SignificantDigits()
    long Power() const { return power_; }

    // The whole part's magnitude, false beyond 2^64 - 1; *fraction tells
    // whether a non-zero digit was cut below the point.
    bool Whole(uint64_t* magnitude, bool* fraction) const;
    // The nearest double; false beyond the double range (a magnitude below
    // it reads as zero of the sign).
    bool ToDouble(double* value) const;

private:
    char DigitAt(size_t i) const;  // i-th digit of the mantissa, point skipped

    const char* mantissa_ = nullptr;  // the digits and the point, sign excluded
    size_t mantissaSize_ = 0;
    size_t pointAt_ = 0;           // the point's index in the mantissa, or its size
    const char* end_ = nullptr;    // after the exponent's digits, or the mantissa
    size_t firstSignificant_ = 0;  // digit index of the first non-zero digit
    size_t significant_ = 0;
    long power_ = 0;
    bool negative_ = false;
};

}  // namespace vordo
