#include "types/bigint_value.h"

#include <charconv>

#include "wire/little_endian.h"
#include "types/value_store.h"

namespace vordo {

namespace {

// The limit bounds the magnitude, so a signed target takes the same span on both sides of zero:
// kToTinyInt accepts -127 to 127.
struct WordLimit {
    ConversionTarget target;
    bool unsignedOnly;  // a set sign word is refused
    bool wide;          // 32-bit: w2 may be used too
    uint32_t limit;     // of w3, or of w2 for the 32-bit targets
};

constexpr WordLimit kWordLimits[] = {
    {kToBit, true, false, 1},        {kToTinyInt, false, false, 127}, {kToUTinyInt, true, false, 255},
    {kToShort, false, false, 32767}, {kToUShort, true, false, 65535}, {kToLong, false, true, 32767},
    {kToULong, true, true, 65535},
};

}  // namespace

int BigIntValue::StoreWords(ConversionTarget target, void* buffer, SQLLEN* length) const {
    const uint16_t* w = value.words;
    for (const WordLimit& rule : kWordLimits) {
        if (rule.target != target)
            continue;
        // A nonzero upper word means a magnitude of at least 2^32, too large for every target in
        // the table. The sign word is tested alone, so the unsigned targets refuse a negative zero
        // here, while ToUBigInt delivers it as 0.
        if ((rule.unsignedOnly && value.sign != 0) || w[0] != 0 || w[1] != 0)
            return CONV_LOST;
        int64_t magnitude;
        if (rule.wide) {
            if (w[2] > rule.limit)
                return CONV_LOST;
            // Widened before multiplying, since 65535 * 65536 would overflow a 32-bit int. 70000
            // is held as w2 = 1 and w3 = 4464, which gives 1 * 65536 + 4464.
            magnitude = int64_t(w[2]) * 65536 + w[3];
        } else {
            if (w[2] != 0 || w[3] > rule.limit)
                return CONV_LOST;
            magnitude = w[3];
        }
        return StoreInteger(target, value.sign != 0 ? -magnitude : magnitude, false, buffer, length);
    }
    // Reached for a target that has no row in kWordLimits.
    return CONV_LOST;
}

int BigIntValue::ToBit(void* buffer, SQLLEN* length) const { return StoreWords(kToBit, buffer, length); }
int BigIntValue::ToTinyInt(void* buffer, SQLLEN* length) const { return StoreWords(kToTinyInt, buffer, length); }
int BigIntValue::ToUTinyInt(void* buffer, SQLLEN* length) const { return StoreWords(kToUTinyInt, buffer, length); }
int BigIntValue::ToShort(void* buffer, SQLLEN* length) const { return StoreWords(kToShort, buffer, length); }
int BigIntValue::ToUShort(void* buffer, SQLLEN* length) const { return StoreWords(kToUShort, buffer, length); }
int BigIntValue::ToLong(void* buffer, SQLLEN* length) const { return StoreWords(kToLong, buffer, length); }
int BigIntValue::ToULong(void* buffer, SQLLEN* length) const { return StoreWords(kToULong, buffer, length); }

int BigIntValue::ToFloat(void* buffer, SQLLEN* length) const {
    return StoreSingle(value.ToDouble(), false, buffer, length);
}

int BigIntValue::ToDouble(void* buffer, SQLLEN* length) const { return StoreValue(buffer, length, value.ToDouble()); }

int BigIntValue::ToSBigInt(void* buffer, SQLLEN* length) const {
    int64_t v;
    return value.ToInt64(&v) ? StoreValue(buffer, length, v) : CONV_LOST;
}

int BigIntValue::ToUBigInt(void* buffer, SQLLEN* length) const {
    if (value.IsNegative()) {
        // Only a negative zero has an unsigned value.
        int64_t v;
        return value.ToInt64(&v) && v == 0 ? StoreValue(buffer, length, uint64_t(0)) : CONV_LOST;
    }
    return StoreValue(buffer, length, value.Magnitude());
}

int BigIntValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // The exact decimal value: a text of twelve significant digits would
    // change the value of larger BIGINTs.
    uint64_t magnitude = value.Magnitude();
    // A sign and the 20 digits of 2^64 - 1 need 21 characters. to_chars writes no NUL, so the
    // length is passed on explicitly.
    char text[24];
    char* end = text;
    // A negative zero is written as "0", without the sign.
    if (value.sign != 0 && magnitude != 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, magnitude).ptr;
    return StoreWholeText(text, size_t(end - text), buffer, bufferLength, length, true);
}

int BigIntValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // Sign and magnitude, not two's complement: -5 becomes 0x8000000000000005.
    uint64_t form = value.Magnitude() | (value.sign != 0 ? uint64_t(1) << 63 : 0);
    uint8_t bytes[8];
    StoreU64(bytes, form);
    // The parameter length hides the member of the same name, hence this->.
    return StoreHeldBytes(bytes, 8, this->length, {true, HeldBytesRule::kNoLength}, buffer, bufferLength, length);
}

bool BigIntValue::Load(const uint8_t* data, uint32_t count) {
    PaddedBytes<BigIntForm::kSize> in(data, count);
    value.Decode(in.bytes, sizeof in.bytes);
    return true;
}

}  // namespace vordo
