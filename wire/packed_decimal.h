// PackedDecimal: an exact number of sixteen BCD digits with a sign flag and
// a power of ten, the form of NUMERIC and DECIMAL values on the wire.
// Dependency-free so that the server links it too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

class PackedDecimal {
public:
    static constexpr unsigned kDigits = 16;
    // Parameter form: sign, exponent, two filler bytes, two digit words.
    static constexpr size_t kParameterSize = 12;
    // Result form: the same without the filler.
    static constexpr size_t kResultSize = 10;
    // Longest ToText: sign, "0.", 127 + 16 zeros or digits, NUL.
    static constexpr size_t kTextSize = 160;

    void Clear();
    void SetDigit(unsigned index, unsigned digit);
    unsigned GetDigit(unsigned index) const;
    unsigned LeadingZeros() const;
    void ShiftUp(unsigned n);

    // A decimal text: optional sign, at most 16 digits and one '.', at most
    // 17 characters after the sign. *tooLong tells the two failures apart.
    bool Parse(const char* text, size_t length, int* tooLong);
    bool Parse(const char* text, int* tooLong);
    bool FromLong(int32_t value);
    bool FromULong(uint32_t value);

    // How a value met the form: whole, rounded half away from zero at the
    // last digit kept, or not at all (more whole digits than allowed; for a
    // double also NaN and the infinities).
    enum class Fit : uint8_t { kExact, kRounded, kTooLarge };
    // All the fraction digits the form can hold: the exponent goes down to
    // -128.
    static constexpr int kAnyScale = 128;
    // value = -1^negative x digits x 10^power, digits a run of count decimal
    // digits. Keeps at most scale digits after the point and sixteen in all;
    // refuses more than wholeDigits (sixteen at most) before it. Zero is
    // never negative.
    Fit FromDigits(bool negative, const char* digits, size_t count, long power, int scale, unsigned wholeDigits);
    // The shortest decimal text that reads back as the same double (or
    // single), through FromDigits: 0.1 is 0.1, not 0.1000000000000000055.
    Fit FromDouble(double value, int scale, unsigned wholeDigits);
    Fit FromFloat(float value, int scale, unsigned wholeDigits);
    double ToDouble() const;

    bool IsNegative() const { return sign != 0; }
    bool IsZero() const { return digitWords[0] == 0 && digitWords[1] == 0; }

    void EncodeParameter(uint8_t out[kParameterSize]) const;
    void EncodeResult(uint8_t out[kResultSize]) const;
    // Digits above 9 are refused: no value has them.
    bool DecodeParameter(const uint8_t* in, size_t count);
    bool DecodeResult(const uint8_t* in, size_t count);
    // Holds the 10 result bytes as received, digits above 9 included.
    void SetResultBytes(const uint8_t in[kResultSize]);

    // The exact value as a plain decimal text without exponent ("-123.45",
    // "0.001", "1200", "0"); returns the full length, writes at most size - 1
    // characters and a NUL.
    size_t ToText(char* out, size_t size) const;

    uint8_t sign = 0;
    int8_t exponent = 0;
    // Word 0 holds digits 0 to 7, word 1 digits 8 to 15, four bits each.
    uint32_t digitWords[2] = {0, 0};
};

}  // namespace vordo
