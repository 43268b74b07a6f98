/*
 * Converts BIGINT values between integers, doubles, decimal text and four magnitude words plus a
 * sign word. The builders and Decode fill the words, and ToInt64 and ToText join them again into
 * one 64-bit magnitude. FromInt64 leaves the top bit of a negative value unmarked while the other
 * signed builders set it, so these two readers clear that bit, except when it stands alone and
 * means -2^63.
 */
#include "wire/bigint_form.h"

#include <cmath>
#include <cstring>

#include "wire/little_endian.h"

namespace vordo {

namespace {

constexpr uint64_t kTopBit = uint64_t(1) << 63;

}  // namespace

void BigIntForm::SetMagnitude(uint64_t magnitude) {
    words[0] = uint16_t(magnitude >> 48);
    words[1] = uint16_t(magnitude >> 32);
    words[2] = uint16_t(magnitude >> 16);
    words[3] = uint16_t(magnitude);
}

uint64_t BigIntForm::Magnitude() const {
    return uint64_t(words[0]) << 48 | uint64_t(words[1]) << 32 | uint64_t(words[2]) << 16 | words[3];
}

void BigIntForm::FromLong(int32_t value) {
    // Widening before the negation keeps INT32_MIN from overflowing. For -5 the words become
    // 0x8000, 0, 0, 5 with sign 1.
    uint64_t magnitude = value < 0 ? uint64_t(-int64_t(value)) : uint64_t(value);
    sign = value < 0 ? 1 : 0;
    SetMagnitude(value < 0 ? magnitude | kTopBit : magnitude);
}

void BigIntForm::FromULong(uint32_t value) {
    sign = 0;
    SetMagnitude(value);
}

bool BigIntForm::FromDouble(double value) {
    double whole = std::trunc(value);
    double magnitude = std::fabs(whole);
    // NaN compares false with everything, so it needs its own test; converting 2^64 or more to
    // uint64_t would be undefined.
    if (std::isnan(value) || magnitude >= 18446744073709551616.0)
        return false;
    bool negative = whole < 0;
    if (negative && magnitude > 9223372036854775808.0)
        return false;
    uint64_t m = uint64_t(magnitude);
    sign = negative ? 1 : 0;
    SetMagnitude(negative ? m | kTopBit : m);
    return true;
}

void BigIntForm::FromInt64(int64_t value) {
    sign = value < 0 ? 1 : 0;
    // Subtracting as unsigned gives 2^63 for INT64_MIN, where a signed negation would overflow.
    SetMagnitude(value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value));
}

bool BigIntForm::Parse(const char* text, size_t length, int* tooLong) {
    int ignored;
    if (!tooLong)
        tooLong = &ignored;
    bool negative = length > 0 && text[0] == '-';
    size_t start = negative ? 1 : 0;
    if (length - start > 20) {
        *tooLong = 1;
        return false;
    }
    *tooLong = 0;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (size_t i = start; i < length; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        unsigned digit = unsigned(c - '0');
        // The scan goes on after an overflow so that a later non-digit still fails with tooLong 0.
        // After 1844674407370955161 a digit 5 fits, while 6 lowers the limit to
        // 1844674407370955160 and overflows.
        if (magnitude > (UINT64_MAX - digit) / 10)
            overflow = true;
        magnitude = magnitude * 10 + digit;
    }
    // Twenty digits can exceed 64 bits, and a negative BIGINT cannot go
    // below -2^63: both are too long for the column.
    if (overflow || (negative && magnitude > kTopBit)) {
        *tooLong = 1;
        return false;
    }
    // Zero is never negative, so the marked form of -2^63 stays unique.
    negative = negative && magnitude != 0;
    sign = negative ? 1 : 0;
    SetMagnitude(negative ? magnitude | kTopBit : magnitude);
    return true;
}

bool BigIntForm::Parse(const char* text, int* tooLong) { return Parse(text, text ? std::strlen(text) : 0, tooLong); }

bool BigIntForm::ToInt64(int64_t* value) const {
    uint64_t m = Magnitude();
    if (sign == 0) {
        if (m >= kTopBit)
            return false;
        *value = int64_t(m);
        return true;
    }
    if (m == kTopBit) {
        *value = INT64_MIN;
        return true;
    }
    m &= ~kTopBit;
    *value = -int64_t(m);
    return true;
}

double BigIntForm::ToDouble() const {
    double v = ((double(words[0]) * 65536 + words[1]) * 65536 + words[2]) * 65536 + words[3];
    return sign != 0 ? -v : v;
}

size_t BigIntForm::ToText(char* out, size_t size) const {
    uint64_t m = Magnitude();
    if (sign != 0 && m != kTopBit)
        m &= ~kTopBit;
    char reversed[kTextSize];
    size_t n = 0;
    do {
        reversed[n++] = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    bool negative = sign != 0 && !(n == 1 && reversed[0] == '0');
    char text[kTextSize];
    size_t length = 0;
    if (negative)
        text[length++] = '-';
    while (n > 0)
        text[length++] = reversed[--n];
    if (size > 0) {
        // A buffer that is too small gets a terminated prefix, yet the full length is returned:
        // -120 with size 3 writes "-1" and returns 4.
        size_t copy = length < size ? length : size - 1;
        std::memcpy(out, text, copy);
        out[copy] = '\0';
    }
    return length;
}

void BigIntForm::Encode(uint8_t out[kSize]) const {
    for (int i = 0; i < 4; ++i)
        StoreU16(out + 2 * i, words[i]);
    StoreU16(out + 8, sign);
}

bool BigIntForm::Decode(const uint8_t* in, size_t count) {
    // The count is checked before any word changes, so a short buffer leaves the value as it was.
    if (count < kSize)
        return false;
    for (int i = 0; i < 4; ++i)
        words[i] = LoadU16(in + 2 * i);
    sign = LoadU16(in + 8);
    return true;
}

}  // namespace vordo
