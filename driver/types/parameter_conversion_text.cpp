// Character and binary C types.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "wire/little_endian.h"
#include "wire/bigint_form.h"
#include "types/numeric_checks.h"
#include "wire/packed_decimal.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

// Value of a digits-only text, held at limit once it passes it.
uint64_t DigitsValue(const char* text, size_t n, uint64_t limit) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        if (v > limit)
            return limit + 1;
    }
    return v;
}

// The number at the start of a text of numeric characters, as atof reads
// it (0 when none) but independent of the locale. False when it is beyond
// the double range.
bool ReadDouble(const char* text, size_t n, double* out) {
    const char* begin = text;
    const char* end = text + n;
    if (begin != end && *begin == '+')
        ++begin;
    double d = 0;
    auto [ptr, ec] = std::from_chars(begin, end, d, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large has digits before the point.
        const char* p = begin + (begin != end && *begin == '-');
        while (p != end && *p == '0')
            ++p;
        if (p != end && *p >= '0' && *p <= '9')
            return false;
        d = 0;
    } else if (ec != std::errc()) {
        d = 0;
    }
    *out = d;
    return true;
}

bool CharToBit(ParameterContext& cx, const char* text, size_t n) {
    uint8_t byte;
    if (AllDigits(text, n)) {
        uint64_t v = DigitsValue(text, n, 1);
        if (v > 1)
            return VORDO_PARAM_FAIL(cx, diag::kBitOutOfRange);
        byte = static_cast<uint8_t>(v);
    } else if (NumericChars(text, n)) {
        double d;
        if (!ReadDouble(text, n, &d) || d < 0 || d >= 2)
            return VORDO_PARAM_FAIL(cx, diag::kBitOutOfRange);
        if (d != 0 && d != 1)
            return VORDO_PARAM_FAIL(cx, diag::kFractionalBit);
        byte = static_cast<uint8_t>(d);
    } else {
        return VORDO_PARAM_FAIL(cx, diag::kBitOutOfRange);
    }
    return cx.Fixed(&byte, 1);
}

// TINYINT, SMALLINT and INTEGER take unsigned digit texts only.
bool CharToInteger(ParameterContext& cx, const char* text, size_t n, uint64_t max, size_t size) {
    if (!AllDigits(text, n))
        return VORDO_PARAM_FAIL(cx, diag::kNonNumeric);
    uint64_t v = DigitsValue(text, n, max);
    if (v > max)
        return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
    uint8_t bytes[4];
    StoreU32(bytes, static_cast<uint32_t>(v));
    return cx.Fixed(bytes, size);
}

bool CharToBigInt(ParameterContext& cx, const char* text, size_t n, const Diag* failure) {
    BigIntForm form;
    int tooLong = 0;
    if (!form.Parse(text, n, &tooLong)) {
        if (failure)
            return VORDO_PARAM_FAIL(cx, *failure);
        return VORDO_PARAM_FAIL(cx, tooLong ? diag::kDataTruncated : diag::kNonNumeric);
    }
    uint8_t bytes[BigIntForm::kSize];
    form.Encode(bytes);
    return cx.Fixed(bytes, sizeof bytes);
}

bool CharToDecimal(ParameterContext& cx, const char* text, size_t n) {
    PackedDecimal form;
    int tooLong = 0;
    if (!form.Parse(text, n, &tooLong))
        return VORDO_PARAM_FAIL(cx, tooLong ? diag::kDataTruncated : diag::kNonNumeric);
    uint8_t bytes[PackedDecimal::kParameterSize];
    form.EncodeParameter(bytes);
    return cx.Fixed(bytes, sizeof bytes);
}

bool CharToFloating(ParameterContext& cx, const char* text, size_t n, bool single) {
    double d;
    if (!NumericChars(text, n))
        return VORDO_PARAM_FAIL(cx, diag::kNonNumeric);
    if (!ReadDouble(text, n, &d) || (single && std::fabs(d) > FLT_MAX))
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
    if (n > UINT32_MAX / 2)
        return VORDO_PARAM_FAIL(cx, diag::kMemory);
    if (!cx.Bytes(2 * n, nullptr, 0))
        return false;
    uint8_t* out = cx.param.convertedValue;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(text[i]);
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
    case SqlForm::TinyInt: return CharToInteger(cx, text, n, INT8_MAX, 1);
    case SqlForm::SmallInt: return CharToInteger(cx, text, n, INT16_MAX, 2);
    case SqlForm::Integer: return CharToInteger(cx, text, n, INT32_MAX, 4);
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
