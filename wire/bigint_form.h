// BigIntForm: a BIGINT as sign and magnitude in five 16-bit words, the form
// of BIGINT values on the wire. Dependency-free so that the server links it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

class BigIntForm {
public:
    static constexpr size_t kSize = 10;
    static constexpr size_t kTextSize = 22;

    // The builders mark a negative value in the top bit of word 0 as well
    // as in the sign word: the parameter form the server expects.
    void FromLong(int32_t value);
    void FromULong(uint32_t value);
    // The full value truncated toward zero; false (and nothing changed) for
    // NaN and magnitudes of 2^64 and above.
    bool FromDouble(double value);
    // The result form: the plain magnitude and the sign word, unmarked.
    void FromInt64(int64_t value);
    // Optional '-', then at most 20 digits whose value fits in 64 bits.
    bool Parse(const char* text, size_t length, int* tooLong);
    bool Parse(const char* text, int* tooLong);

    bool IsNegative() const { return sign != 0; }
    // w0 * 2^48 + w1 * 2^32 + w2 * 2^16 + w3, as held.
    uint64_t Magnitude() const;
    // The signed value; the builders' mark in the top bit is not part of the
    // magnitude of a negative value. False when it does not fit.
    bool ToInt64(int64_t* value) const;
    double ToDouble() const;
    // The exact value in decimal; length as for PackedDecimal::ToText.
    size_t ToText(char* out, size_t size) const;

    void Encode(uint8_t out[kSize]) const;
    bool Decode(const uint8_t* in, size_t count);

    uint16_t words[4] = {0, 0, 0, 0};  // most significant first
    uint16_t sign = 0;

private:
    void SetMagnitude(uint64_t magnitude);
};

}  // namespace vordo
