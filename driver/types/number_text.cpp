/*
 * Scans the leading decimal number of a text by hand, then lets std::from_chars compute the double
 * over exactly that range. The scan also keeps a rough decimal magnitude, because from_chars does
 * not tell overflow from underflow and the caller needs infinity for one and 0 for the other.
 */
#include "types/number_text.h"

#include <charconv>
#include <cmath>

namespace vordo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ReadLeadingNumber(const char* text, size_t size, double* value) {
    size_t i = 0;
    size_t mantissaDigits = 0;
    long leadingPower = 0;  // rough power of ten of the first significant digit
    bool significant = false;
    bool point = false;
    for (; i < size; ++i) {
        char c = text[i];
        if (IsDigit(c)) {
            ++mantissaDigits;
            if (!significant && c != '0')
                significant = true;
            if (significant && !point)
                ++leadingPower;
            if (!significant && point)
                --leadingPower;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    size_t end = i;
    long exponent = 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        bool negative = false;
        if (j < size && (text[j] == '+' || text[j] == '-'))
            negative = text[j++] == '-';
        size_t first = j;
        for (; j < size && IsDigit(text[j]); ++j) {
            // Stops growing at 100000, so a long run of exponent digits cannot overflow the long.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[j] - '0');
        }
        // An 'e' without digits after it is not part of the number: "12e" reads as 12.
        if (j > first) {
            end = j;
            if (negative)
                exponent = -exponent;
        }
    }
    double d = 0;
    auto [ptr, error] = std::from_chars(text, text + end, d, std::chars_format::general);
    // "1e400" gives 1 + 400 and so infinity, "1e-400" gives 1 - 400 and so 0.
    if (error == std::errc::result_out_of_range)
        d = leadingPower + exponent > 0 ? HUGE_VAL : 0.0;
    else if (error != std::errc() || ptr != text + end)
        return false;
    *value = d;
    return true;
}

}  // namespace vordo
