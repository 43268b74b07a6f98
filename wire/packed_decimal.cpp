/*
 * Converts between decimal text, integers, binary floating point and the two wire layouts of a
 * sixteen-digit decimal. Digit 0 is the lowest, and the value is the digits read as an integer
 * times ten to the exponent. Parse and FromDigits do the real work: the integer conversions pass
 * through Parse, the floating-point ones through FromDigits, and both finish by shifting the
 * digits to the top of the form. Input is checked before the members are touched, so a refused
 * conversion leaves the old value in place.
 */
#include "wire/packed_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

// An index past the last digit is ignored, and the digit is cut to four bits so that it cannot
// spill into its neighbours. Index 9 lands in word 1 at shift 4.
void PackedDecimal::SetDigit(unsigned index, unsigned digit) {
    if (index >= kDigits)
        return;
    uint32_t& word = digitWords[index / 8];
    unsigned shift = 4 * (index % 8);
    word = (word & ~(uint32_t(0xF) << shift)) | (uint32_t(digit & 0xF) << shift);
}

unsigned PackedDecimal::GetDigit(unsigned index) const {
    // Unlike SetDigit, an index out of range is not ignored: it reads the top digit.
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

// Multiplies the digits by 10^n and lowers the exponent by n, so the value stays the same. The
// caller must keep n within LeadingZeros(), or digits fall off the top.
void PackedDecimal::ShiftUp(unsigned n) {
    // The exponent cannot go below -128; shifting less keeps the value.
    if (int(exponent) - int(n) < -128)
        n = unsigned(int(exponent) + 128);
    if (n == 0)
        return;
    // Goes from the top down, so each source digit is read before it is overwritten.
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
    // Counts every digit, leading zeros included, and comes before the check for foreign
    // characters: an overlong text reports tooLong whatever it contains.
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

    // The text has passed by now. For "12.5" the exponent becomes -1 and the digits 1, 2, 5 go to
    // positions 2, 1, 0.
    Clear();
    exponent = int8_t(-int(afterPoint));
    int position = int(digits) - 1;
    for (size_t i = 0; i < restLength; ++i) {
        if (IsDigit(rest[i]))
            SetDigit(unsigned(position--), unsigned(rest[i] - '0'));
    }
    sign = negative ? 1 : 0;
    // "12.5" has 13 leading zeros, so it ends as 1250000000000000 with exponent -14. A plain "0"
    // shifts by 16 and ends with exponent -16, so test for zero with IsZero, not by the exponent.
    ShiftUp(LeadingZeros());
    return true;
}

// A null text counts as empty: it fails with *tooLong at 0.
bool PackedDecimal::Parse(const char* text, int* tooLong) { return Parse(text, text ? std::strlen(text) : 0, tooLong); }

bool PackedDecimal::FromLong(int32_t value) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%ld", long(value));
    return Parse(text, size_t(n), nullptr);
}

bool PackedDecimal::FromULong(uint32_t value) {
    // Values beyond the int32_t range are refused, because the conversion goes through FromLong.
    if (value > 2147483647u)
        return false;
    return FromLong(int32_t(value));
}

// Works on the digits as an integer and drops what scale or the sixteen digits cannot hold. For
// 12.345 (digits "12345", power -3) and scale 2, lowest becomes -2, keep is 4, kept is 1234, and
// the dropped 5 rounds it up to 1235: the result is 12.35 and kRounded.
PackedDecimal::Fit PackedDecimal::FromDigits(bool negative, const char* digits, size_t count, long power, int scale,
                                             unsigned wholeDigits) {
    if (scale < 0)
        scale = 0;
    if (scale > kAnyScale)
        scale = kAnyScale;
    if (wholeDigits > kDigits)
        wholeDigits = kDigits;
    while (count > 0 && *digits == '0') {
        ++digits;
        --count;
    }
    // Trailing zeros move into the power, so they neither use up digits nor count as rounding when
    // dropped.
    while (count > 0 && digits[count - 1] == '0') {
        --count;
        ++power;
    }
    Fit fit = Fit::kExact;
    uint64_t kept = 0;
    long lowest = power;  // the power of ten of the last digit kept
    if (count > 0) {
        long whole = long(count) + power;  // digits before the point
        if (whole > long(wholeDigits))
            return Fit::kTooLarge;
        if (lowest < -long(scale))
            lowest = -long(scale);
        if (whole - lowest > long(kDigits))
            lowest = whole - long(kDigits);
        long keep = long(count) - (lowest - power);  // may be 0 or less
        for (long i = 0; i < keep; ++i)
            kept = kept * 10 + unsigned(digits[i] - '0');
        if (keep < long(count)) {
            fit = Fit::kRounded;
            // With keep at 0 the first digit still decides: at scale 2, 0.005 becomes 0.01. Below
            // 0 the value is under a tenth of the last place and goes to zero without reading a
            // digit.
            if (keep >= 0 && digits[keep] >= '5')
                ++kept;
        }
        // A carry may make a seventeenth digit, a zero that can go.
        if (kept == 10000000000000000ull) {
            kept /= 10;
            ++lowest;
        }
        unsigned length = 0;
        for (uint64_t v = kept; v != 0; v /= 10)
            ++length;
        // Rounding can add a whole digit, so the limit is checked again: 99.96 at scale 1 becomes
        // 100.0, too large for two whole digits.
        if (kept != 0 && long(length) + lowest > long(wholeDigits))
            return Fit::kTooLarge;
    }
    Clear();
    for (unsigned i = 0; kept != 0; ++i, kept /= 10)
        SetDigit(i, unsigned(kept % 10));
    // For zero, lowest may still be the caller's power, which need not fit the int8_t below. For
    // other values it lies between -128 and 15.
    if (IsZero()) {
        lowest = 0;
        negative = false;
    }
    exponent = int8_t(lowest);
    sign = negative ? 1 : 0;
    ShiftUp(LeadingZeros());
    return fit;
}

namespace {

// The digits and power of a shortest text in exponent form ("-1.25e-02").
template <class T>
PackedDecimal::Fit FromShortest(PackedDecimal& form, T value, int scale, unsigned wholeDigits) {
    if (!std::isfinite(value))
        return PackedDecimal::Fit::kTooLarge;
    char text[64];
    std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const char* p = text;
    bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    size_t count = 0;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (IsDigit(*p) && count < sizeof digits)
            digits[count++] = *p;
    }
    long power = 0;
    // from_chars takes a minus sign but no plus, so a plus is skipped.
    if (p < written.ptr)
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, written.ptr, power);
    // The text has one digit before its point, hence the + 1: "-1.25e-02" gives digits 125 and
    // power -2 - 3 + 1 = -4.
    return form.FromDigits(negative, digits, count, power - long(count) + 1, scale, wholeDigits);
}

}  // namespace

PackedDecimal::Fit PackedDecimal::FromDouble(double value, int scale, unsigned wholeDigits) {
    return FromShortest(*this, value, scale, wholeDigits);
}

PackedDecimal::Fit PackedDecimal::FromFloat(float value, int scale, unsigned wholeDigits) {
    return FromShortest(*this, value, scale, wholeDigits);
}

double PackedDecimal::ToDouble() const {
    // The double nearest the decimal value, as reading its text gives it:
    // 12345.67 reads as 12345.67, the value an application sent.
    char text[kDigits + 8];
    size_t n = 0;
    for (int i = kDigits - 1; i >= 0; --i) {
        unsigned digit = GetDigit(unsigned(i));
        // SetResultBytes can leave digits above 9; they read as 9 here and in ToText.
        text[n++] = char('0' + (digit > 9 ? 9 : digit));
    }
    text[n++] = 'e';
    std::to_chars_result end = std::to_chars(text + n, text + sizeof text, int(exponent));
    double d = 0;
    std::from_chars(text, end.ptr, d);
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
    // The length test must come first, as the loads read up to byte 9.
    if (count < kResultSize || !NibblesAreDigits(LoadU32(in + 2)) || !NibblesAreDigits(LoadU32(in + 6)))
        return false;
    SetResultBytes(in);
    return true;
}

bool PackedDecimal::DecodeParameter(const uint8_t* in, size_t count) {
    if (count < kParameterSize)
        return false;
    // Leaves out filler bytes 2 and 3, whatever they hold.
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
        // The zero-bit counts are undefined for 0, which the branch above has handled. For 12.5,
        // held as 1250000000000000 with exponent -14, top is 15, low 13, scale -1, count 3 and
        // point 2.
        int top = (63 - __builtin_clzll(digits)) / 4;
        int low = __builtin_ctzll(digits) / 4;
        int scale = exponent + low;
        if (sign != 0)
            text[n++] = '-';
        int count = top - low + 1;
        int point = count + scale;  // digits before the '.'
        // The value is below one: 0.0125 has point -1, which puts one zero between "0." and 125.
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
        // Fills up to the point: 1200 has count 2 and point 4, so two zeros follow.
        for (int i = count; i < point; ++i)
            text[n++] = '0';
    }
    if (size > 0) {
        // A result of size or more tells the caller that the text was cut. With size 0, out is not
        // touched.
        size_t copy = n < size ? n : size - 1;
        std::memcpy(out, text, copy);
        out[copy] = '\0';
    }
    return n;
}

}  // namespace vordo
