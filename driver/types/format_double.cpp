#include "types/format_double.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vordo {

namespace {

constexpr int kSignificant = 12;
// The powers of ten of the first digit written in fixed notation: from
// 0.00001 (four zeros after the point) to 9999999999999999 (four zeros
// padding the twelve digits).
constexpr int kLowestFixedPower = -5;
constexpr int kHighestFixedPower = 15;

size_t Finish(const char* text, size_t size, size_t pointAt, char* output, size_t outputSize, size_t* point) {
    if (output && outputSize > 0) {
        size_t copy = size < outputSize ? size : outputSize - 1;
        std::memcpy(output, text, copy);
        output[copy] = '\0';
    }
    if (point)
        *point = pointAt;
    return size;
}

// The 12 leading digits of v > 0, rounded half up at the thirteenth, and
// the power of ten of the first. From a text of precision + 1 significant
// digits: false when its digits 13 and on cannot tell the rounding of the
// value itself (49999..., 50000...), so that more digits are needed.
bool TwelveDigits(double v, int precision, char* digits, int* power) {
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, precision).ptr;
    *end = '\0';
    char all[48];
    int n = 0;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            all[n++] = *p;
    }
    *power = std::atoi(p + 1);
    const char* tail = all + kSignificant;
    if (precision <= 16 && (std::strncmp(tail, "49999", 5) == 0 || std::strncmp(tail, "50000", 5) == 0))
        return false;
    std::memcpy(digits, all, kSignificant);
    if (all[kSignificant] >= '5') {
        int i = kSignificant - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';  // 999... rounds up to 1000...
            ++*power;
        }
    }
    return true;
}

}  // namespace

size_t FormatDouble(double value, char* output, size_t outputSize, size_t* point) {
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        size_t n = std::strlen(text);
        return Finish(text, n, n, output, outputSize, point);
    }
    char digits[kSignificant + 1];
    int power = 0;
    if (!TwelveDigits(std::fabs(value), 16, digits, &power))
        TwelveDigits(std::fabs(value), 40, digits, &power);
    int count = kSignificant;
    while (count > 0 && digits[count - 1] == '0')
        --count;
    if (count == 0)
        return Finish("0", 1, 1, output, outputSize, point);

    char text[kFormatDoubleSize];
    size_t n = 0;
    if (value < 0)
        text[n++] = '-';
    size_t pointAt;
    if (power < kLowestFixedPower || power > kHighestFixedPower) {
        // Exponent form: fixed notation would need more than four padding
        // zeros before the point or after it. Cutting any part of this
        // text changes the number, so the point is put at its end.
        text[n++] = digits[0];
        if (count > 1) {
            text[n++] = '.';
            std::memcpy(text + n, digits + 1, size_t(count - 1));
            n += size_t(count - 1);
        }
        text[n++] = 'E';
        text[n++] = power < 0 ? '-' : '+';
        n = size_t(std::to_chars(text + n, text + sizeof text, power < 0 ? -power : power).ptr - text);
        pointAt = n;
        text[n] = '\0';
        return Finish(text, n, pointAt, output, outputSize, point);
    }
    int position = power + 1;  // of the point, relative to the first digit
    if (position <= 0) {
        text[n++] = '0';
        pointAt = n;
        text[n++] = '.';
        for (int i = position; i < 0; ++i)
            text[n++] = '0';
        std::memcpy(text + n, digits, size_t(count));
        n += size_t(count);
    } else {
        for (int i = 0; i < position; ++i)
            text[n++] = i < count ? digits[i] : '0';
        pointAt = n;
        if (count > position) {
            text[n++] = '.';
            std::memcpy(text + n, digits + position, size_t(count - position));
            n += size_t(count - position);
        }
    }
    text[n] = '\0';
    return Finish(text, n, pointAt, output, outputSize, point);
}

}  // namespace vordo
