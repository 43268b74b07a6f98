#include "wire/packed_decimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wire/little_endian.h"

namespace vordo {

namespace {

bool NibblesAreDigits(uint32_t word) {
    for (int i = 0; i < 8; ++i) {
        if (((word >> (4 * i)) & 0xF) > 9)
            return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void PackedDecimal::Clear() {
    sign = 0;
    exponent = 0;
    digitWords[0] = digitWords[1] = 0;
}

void PackedDecimal::SetDigit(unsigned index, unsigned digit) {
    if (index >= kDigits)
        return;
    uint32_t& word = digitWords[index / 8];
    unsigned shift = 4 * (index % 8);
    word = (word & ~(uint32_t(0xF) << shift)) | (uint32_t(digit & 0xF) << shift);
}

unsigned PackedDecimal::GetDigit(unsigned index) const {
    if (index >= kDigits)
        index = kDigits - 1;
    return (digitWords[index / 8] >> (4 * (index % 8))) & 0xF;
}

unsigned PackedDecimal::LeadingZeros() const {
    unsigned count = 0;
    for (int i = kDigits - 1; i >= 0 && GetDigit(unsigned(i)) == 0; --i)
        ++count;
    return count;
}

void PackedDecimal::ShiftUp(unsigned n) {
    // The exponent cannot go below -128; shifting less keeps the value.
    if (int(exponent) - int(n) < -128)
        n = unsigned(int(exponent) + 128);
    if (n == 0)
        return;
    for (int i = kDigits - 1; i >= 0; --i) {
        int from = i - int(n);
        SetDigit(unsigned(i), from >= 0 ? GetDigit(unsigned(from)) : 0);
    }
    exponent = int8_t(int(exponent) - int(n));
}

bool PackedDecimal::Parse(const char* text, size_t length, int* tooLong) {
    int ignored;
    if (!tooLong)
        tooLong = &ignored;
    bool negative = false;
    size_t start = 0;
    if (length > 0 && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        start = 1;
    }
    const char* rest = text + start;
    size_t restLength = length - start;

    unsigned digits = 0;
    for (size_t i = 0; i < restLength; ++i)
        digits += IsDigit(rest[i]);
    if (digits > kDigits || restLength > kDigits + 1) {
        *tooLong = 1;
        return false;
    }
    *tooLong = 0;
    // A text without a digit ("", ".", "-") is no number.
    if (digits == 0)
        return false;
    size_t afterPoint = 0;
    bool point = false;
    for (size_t i = 0; i < restLength; ++i) {
        if (IsDigit(rest[i])) {
            afterPoint += point;
        } else if (rest[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }

    Clear();
    exponent = int8_t(-int(afterPoint));
    int position = int(digits) - 1;
    for (size_t i = 0; i < restLength; ++i) {
        if (IsDigit(rest[i]))
            SetDigit(unsigned(position--), unsigned(rest[i] - '0'));
    }
    sign = negative ? 1 : 0;
    ShiftUp(LeadingZeros());
    return true;
}

bool PackedDecimal::Parse(const char* text, int* tooLong) { return Parse(text, text ? std::strlen(text) : 0, tooLong); }

bool PackedDecimal::FromLong(int32_t value) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%ld", long(value));
    return Parse(text, size_t(n), nullptr);
}

bool PackedDecimal::FromULong(uint32_t value) {
    if (value > 2147483647u)
        return false;
    return FromLong(int32_t(value));
}

bool PackedDecimal::FromDouble(double value, int* tooLong) {
    int ignored;
    if (!tooLong)
        tooLong = &ignored;
    if (!std::isfinite(value)) {
        *tooLong = 0;
        return false;
    }
    // 17 significant digits; the power of ten of the leading digit decides
    // between fixed and exponent notation.
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.16e", value);
    char* e = std::strchr(scientific, 'e');
    int power = std::atoi(e + 1);

    char text[400];
    if (power >= -1 && power <= 16) {
        std::snprintf(text, sizeof text, "%#.*f", 16 - power, value);
        size_t n = std::strlen(text);
        while (n > 0 && text[n - 1] == '0')
            text[--n] = '\0';
    } else {
        *e = '\0';
        size_t n = std::strlen(scientific);
        while (n > 0 && scientific[n - 1] == '0')
            scientific[--n] = '\0';
        std::snprintf(text, sizeof text, "%se%c%03d", scientific, power < 0 ? '-' : '+', std::abs(power));
    }
    return Parse(text, tooLong);
}

double PackedDecimal::ToDouble() const {
    // Scaled by repeated multiplication, 0.1 at a time for negative
    // exponents; values compare equal to those the server computes this way.
    double d = 0;
    for (int i = kDigits - 1; i >= 0; --i)
        d = d * 10 + GetDigit(unsigned(i));
    for (int e = exponent; e > 0; --e)
        d *= 10;
    for (int e = exponent; e < 0; ++e)
        d *= 0.1;
    return sign != 0 ? -d : d;
}

void PackedDecimal::EncodeParameter(uint8_t out[kParameterSize]) const {
    out[0] = sign;
    out[1] = uint8_t(exponent);
    out[2] = out[3] = 0;
    StoreU32(out + 4, digitWords[0]);
    StoreU32(out + 8, digitWords[1]);
}

void PackedDecimal::EncodeResult(uint8_t out[kResultSize]) const {
    out[0] = sign;
    out[1] = uint8_t(exponent);
    StoreU32(out + 2, digitWords[0]);
    StoreU32(out + 6, digitWords[1]);
}

void PackedDecimal::SetResultBytes(const uint8_t in[kResultSize]) {
    sign = in[0];
    exponent = int8_t(in[1]);
    digitWords[0] = LoadU32(in + 2);
    digitWords[1] = LoadU32(in + 6);
}

bool PackedDecimal::DecodeResult(const uint8_t* in, size_t count) {
    if (count < kResultSize || !NibblesAreDigits(LoadU32(in + 2)) || !NibblesAreDigits(LoadU32(in + 6)))
        return false;
    SetResultBytes(in);
    return true;
}

bool PackedDecimal::DecodeParameter(const uint8_t* in, size_t count) {
    if (count < kParameterSize)
        return false;
    uint8_t result[kResultSize] = {in[0], in[1], in[4], in[5], in[6], in[7], in[8], in[9], in[10], in[11]};
    return DecodeResult(result, kResultSize);
}

size_t PackedDecimal::ToText(char* out, size_t size) const {
    // All sixteen digits in one word, digit i in bits 4i to 4i + 3: the
    // outermost non-zero digits are found by counting zero bits.
    const uint64_t digits = uint64_t(digitWords[1]) << 32 | digitWords[0];
    char text[kTextSize];
    size_t n = 0;
    if (digits == 0) {
        text[n++] = '0';
    } else {
        int top = (63 - __builtin_clzll(digits)) / 4;
        int low = __builtin_ctzll(digits) / 4;
        int scale = exponent + low;
        if (sign != 0)
            text[n++] = '-';
        int count = top - low + 1;
        int point = count + scale;  // digits before the '.'
        if (point <= 0) {
            text[n++] = '0';
            text[n++] = '.';
            for (int i = point; i < 0; ++i)
                text[n++] = '0';
        }
        for (int i = top; i >= low; --i) {
            if (point > 0 && top - i == point)
                text[n++] = '.';
            unsigned digit = unsigned(digits >> (4 * i)) & 0xF;
            text[n++] = char('0' + (digit > 9 ? 9 : digit));
        }
        for (int i = count; i < point; ++i)
            text[n++] = '0';
    }
    if (size > 0) {
        size_t copy = n < size ? n : size - 1;
        std::memcpy(out, text, copy);
        out[copy] = '\0';
    }
    return n;
}

}  // namespace vordo
