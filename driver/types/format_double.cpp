#include "types/format_double.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vordo {

namespace {

constexpr int kSignificant = 12;

size_t Finish(const char* text, size_t size, size_t pointAt, char* output, size_t outputSize, size_t* point)
{
    if (output && outputSize > 0) {
        size_t copy = size < outputSize ? size : outputSize - 1;
        std::memcpy(output, text, copy);
        output[copy] = '\0';
    }
    if (point)
        *point = pointAt;
    return size;
}

}  // namespace

size_t FormatDouble(double value, char* output, size_t outputSize, size_t* point)
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        size_t n = std::strlen(text);
        return Finish(text, n, n, output, outputSize, point);
    }
    // Enough digits that rounding half up at the thirteenth is decided by the
    // value itself rather than by an earlier rounding.
    char scientific[64];
    std::snprintf(scientific, sizeof scientific, "%.40e", std::fabs(value));
    char digits[kSignificant + 1];
    int taken = 0;
    const char* p = scientific;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (taken < kSignificant)
                digits[taken] = *p;
            else if (taken == kSignificant)
                break;
            ++taken;
        }
    }
    char roundingDigit = *p >= '0' && *p <= '9' ? *p : '0';
    int power = std::atoi(std::strchr(scientific, 'e') + 1);
    if (roundingDigit >= '5') {
        int i = kSignificant - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';  // 999... rounds up to 1000...
            ++power;
        }
    }
    int count = kSignificant;
    while (count > 0 && digits[count - 1] == '0')
        --count;
    if (count == 0)
        return Finish("0", 1, 1, output, outputSize, point);

    char text[kFormatDoubleSize];
    size_t n = 0;
    if (value < 0)
        text[n++] = '-';
    int position = power + 1;  // of the point, relative to the first digit
    size_t pointAt;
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
