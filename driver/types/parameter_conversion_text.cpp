// Character and binary C types.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "wire/little_endian.h"
#include "wire/bigint_form.h"
#include "types/number_text.h"
#include "wire/packed_decimal.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

// Every numeric SQL type reads its text here: an exact number for the exact
// types, one with a power of ten also for REAL, FLOAT and DOUBLE.
bool ReadNumber(ParameterContext& cx, const char* text, size_t n, NumberForm form, NumberText* number,
                const Diag& failure = diag::kNonNumeric) {
    return number->Read(text, n, form) || VORDO_PARAM_FAIL(cx, failure);
}

bool CharToBit(ParameterContext& cx, const char* text, size_t n) {
    NumberText number;
    uint64_t whole;
    bool fraction;
    if (!ReadNumber(cx, text, n, NumberForm::kExact, &number))
        return false;
    if (!number.Whole(&whole, &fraction) || whole > 1 || (number.Negative() && !number.IsZero()))
        return VORDO_PARAM_FAIL(cx, diag::kBitOutOfRange);
    if (fraction)
        return VORDO_PARAM_FAIL(cx, diag::kFractionalBit);
    uint8_t byte = static_cast<uint8_t>(whole);
    return cx.Fixed(&byte, 1);
}

// An exact text's whole value within -magnitude(low)..high. A fraction
// would be lost: refused, as a value the column cannot hold.
bool ReadInteger(ParameterContext& cx, const char* text, size_t n, uint64_t low, uint64_t high, const Diag* failure,
                 bool* negative, uint64_t* magnitude) {
    NumberText number;
    bool fraction;
    if (!ReadNumber(cx, text, n, NumberForm::kExact, &number, failure ? *failure : diag::kNonNumeric))
        return false;
    bool fits = number.Whole(magnitude, &fraction) && *magnitude <= (number.Negative() ? low : high);
    if (!fits)
        return VORDO_PARAM_FAIL(cx, failure ? *failure : diag::kDataOutOfRange);
    if (fraction)
        return VORDO_PARAM_FAIL(cx, failure ? *failure : diag::kFractionalDigitsLost);
    *negative = number.Negative() && *magnitude != 0;
    return true;
}

bool CharToInteger(ParameterContext& cx, const char* text, size_t n, uint64_t low, uint64_t high, size_t size) {
    bool negative;
    uint64_t magnitude;
    if (!ReadInteger(cx, text, n, low, high, nullptr, &negative, &magnitude))
        return false;
    uint32_t bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    uint8_t bytes[4];
    StoreU32(bytes, bits);
    return cx.Fixed(bytes, size);
}

// BIGINT holds -2^63 to 2^64 - 1 in its sign and magnitude words.
bool CharToBigInt(ParameterContext& cx, const char* text, size_t n, const Diag* failure) {
    bool negative;
    uint64_t magnitude;
    if (!ReadInteger(cx, text, n, uint64_t(1) << 63, UINT64_MAX, failure, &negative, &magnitude))
        return false;
    // The canonical text through the form's own reading, which marks a
    // negative value as the server expects.
    char canonical[24];
    char* digits = canonical;
    if (negative)
        *digits++ = '-';
    std::to_chars_result end = std::to_chars(digits, canonical + sizeof canonical, magnitude);
    BigIntForm form;
    if (!form.Parse(canonical, size_t(end.ptr - canonical), nullptr))
        return VORDO_PARAM_FAIL(cx, diag::kInternal);
    uint8_t bytes[BigIntForm::kSize];
    form.Encode(bytes);
    return cx.Fixed(bytes, sizeof bytes);
}

// The exact digits, or refused: more whole digits than the form's sixteen
// are out of range, more digits in all would be cut.
bool CharToDecimal(ParameterContext& cx, const char* text, size_t n) {
    NumberText number;
    if (!ReadNumber(cx, text, n, NumberForm::kExact, &number))
        return false;
    size_t count = number.SignificantDigits();
    long whole = long(count) + number.Power();
    if (count > 0 && whole > long(PackedDecimal::kDigits))
        return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
    if (count > PackedDecimal::kDigits)
        return VORDO_PARAM_FAIL(cx, diag::kDataTruncated);
    char digits[PackedDecimal::kDigits];
    for (size_t i = 0; i < count; ++i)
        digits[i] = number.Significant(i);
    PackedDecimal form;
    switch (form.FromDigits(number.Negative(), digits, count, number.Power(), PackedDecimal::kAnyScale,
                            PackedDecimal::kDigits)) {
    case PackedDecimal::Fit::kExact: break;
    case PackedDecimal::Fit::kRounded: return VORDO_PARAM_FAIL(cx, diag::kDataTruncated);
    case PackedDecimal::Fit::kTooLarge: return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
    }
    uint8_t bytes[PackedDecimal::kParameterSize];
    form.EncodeParameter(bytes);
    return cx.Fixed(bytes, sizeof bytes);
}

bool CharToFloating(ParameterContext& cx, const char* text, size_t n, bool single) {
    NumberText number;
    double d;
    if (!ReadNumber(cx, text, n, NumberForm::kWithExponent, &number))
        return false;
    if (!number.ToDouble(&d) || (single && std::fabs(d) > FLT_MAX))
        return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
    uint8_t bytes[8];
    if (single) {
        StoreF32(bytes, static_cast<float>(d));
        return cx.Fixed(bytes, 4);
    }
    StoreF64(bytes, d);
    return cx.Fixed(bytes, 8);
}

// Two characters per byte, '0' plus each half: the byte 4A gives "4:".
bool CharToBinary(ParameterContext& cx, const char* text, size_t n) {
    // Keeps the doubled length within 32 bits.
    if (n > UINT32_MAX / 2)
        return VORDO_PARAM_FAIL(cx, diag::kMemory);
    // With no source bytes given, the call makes room for the result and the loop fills it. The
    // pointer to convertedValue is therefore taken after the call has succeeded.
    if (!cx.Bytes(2 * n, nullptr, 0))
        return false;
    uint8_t* out = cx.param.convertedValue;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        // A half of 10 to 15 gives one of the characters ':' to '?', not a hexadecimal letter.
        out[2 * i] = static_cast<uint8_t>('0' + (b >> 4));
        out[2 * i + 1] = static_cast<uint8_t>('0' + (b & 0x0F));
    }
    return true;
}

bool IsFixedSize(SqlForm form) { return form != SqlForm::Char && form != SqlForm::Binary; }

}  // namespace

bool ConvertFromChar(ParameterContext& cx, const Diag* bigIntFailure) {
    const char* text = reinterpret_cast<const char*>(cx.source);
    // The text ends at its NUL or after the length.
    size_t n = strnlen(text, cx.length);
    switch (cx.target.form) {
    case SqlForm::Bit: return CharToBit(cx, text, n);
    case SqlForm::TinyInt: return CharToInteger(cx, text, n, 128, INT8_MAX, 1);
    case SqlForm::SmallInt: return CharToInteger(cx, text, n, 32768, INT16_MAX, 2);
    case SqlForm::Integer: return CharToInteger(cx, text, n, uint64_t(1) << 31, INT32_MAX, 4);
    case SqlForm::BigInt: return CharToBigInt(cx, text, n, bigIntFailure);
    case SqlForm::Numeric: return CharToDecimal(cx, text, n);
    case SqlForm::Real: return CharToFloating(cx, text, n, true);
    case SqlForm::Double: return CharToFloating(cx, text, n, false);
    case SqlForm::Date:
    case SqlForm::Time:
    case SqlForm::Timestamp: return ConvertDateTimeText(cx, text, n);
    case SqlForm::Char: return cx.Text(text, n);
    case SqlForm::Binary: return CharToBinary(cx, text, n);
    }
    return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
}

// Sends the bytes without converting them. A fixed-size column needs exactly NativeLength() bytes,
// so a short or long value is refused; character and binary columns take the length as given.
bool ConvertFromBinary(ParameterContext& cx) {
    if (IsFixedSize(cx.target.form)) {
        // The application gives the server's own form: it must be whole.
        if (cx.length != cx.NativeLength())
            return VORDO_PARAM_FAIL(cx, diag::kBinaryLength);
        return cx.Bytes(cx.length, cx.source, cx.length);
    }
    if (cx.target.form == SqlForm::Char)
        return cx.Text(reinterpret_cast<const char*>(cx.source), cx.length);
    return cx.Bytes(cx.length, cx.source, cx.length);
}

}  // namespace vordo
