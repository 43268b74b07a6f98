// Integer, float and double C types.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "wire/little_endian.h"
#include "wire/bigint_form.h"
#include "wire/packed_decimal.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

// Widens the value to 64 bits, by sign or by zeros as the row says. memcpy is used because the
// application's pointer need not be aligned for the type.
int64_t ReadInteger(const uint8_t* source, const CTypeRow& c) {
    switch (c.width) {
    case 1: {
        if (c.isSigned) {
            int8_t v;
            memcpy(&v, source, 1);
            return v;
        }
        return source[0];
    }
    case 2: {
        if (c.isSigned) {
            int16_t v;
            memcpy(&v, source, 2);
            return v;
        }
        uint16_t v;
        memcpy(&v, source, 2);
        return v;
    }
    case 4: {
        if (c.isSigned) {
            int32_t v;
            memcpy(&v, source, 4);
            return v;
        }
        uint32_t v;
        memcpy(&v, source, 4);
        return v;
    }
    // Width 8, signed or not. An unsigned value of 2^63 or more comes back negative, and
    // ConvertFromInteger relies on that to recognise it.
    default: {
        int64_t v;
        memcpy(&v, source, 8);
        return v;
    }
    }
}

// Little-endian two's complement of the low size bytes of v.
bool SendInteger(ParameterContext& cx, int64_t v, size_t size) {
    // All eight bytes are stored, then only the low ones are offered: -2 with a size of 2 is FE
    // FF. The caller must have checked the range, since higher bytes are dropped silently.
    uint8_t bytes[8];
    StoreU64(bytes, static_cast<uint64_t>(v));
    return cx.Fixed(bytes, size);
}

bool SendDouble(ParameterContext& cx, double d) {
    uint8_t bytes[8];
    StoreF64(bytes, d);
    return cx.Fixed(bytes, 8);
}

bool SendSingle(ParameterContext& cx, float f) {
    uint8_t bytes[4];
    StoreF32(bytes, f);
    return cx.Fixed(bytes, 4);
}

bool SendBigInt(ParameterContext& cx, const BigIntForm& form) {
    uint8_t bytes[BigIntForm::kSize];
    form.Encode(bytes);
    return cx.Fixed(bytes, sizeof bytes);
}

bool SendDecimal(ParameterContext& cx, const PackedDecimal& form) {
    uint8_t bytes[PackedDecimal::kParameterSize];
    form.EncodeParameter(bytes);
    return cx.Fixed(bytes, sizeof bytes);
}

// Both limits are inclusive; size is the byte count of the column's value.
struct IntegerRange {
    int64_t low;
    int64_t high;
    size_t size;
};

IntegerRange RangeOf(SqlForm form) {
    switch (form) {
    case SqlForm::TinyInt: return {INT8_MIN, INT8_MAX, 1};
    case SqlForm::SmallInt: return {INT16_MIN, INT16_MAX, 2};
    // INTEGER is the only other form the callers pass.
    default: return {INT32_MIN, INT32_MAX, 4};
    }
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

bool IntegerToBigInt(ParameterContext& cx, int64_t v) {
    BigIntForm form;
    // The route depends on the value, not on the C type: -5 goes through FromLong, 3000000000
    // through FromULong and 5000000000 through the text.
    if (FitsInt32(v)) {
        form.FromLong(static_cast<int32_t>(v));
    } else if (v >= 0 && v <= UINT32_MAX) {
        form.FromULong(static_cast<uint32_t>(v));
    } else {
        // Wider C types: through the text, which marks negatives as the
        // 32-bit builder does.
        char text[24];
        // The longest text is that of INT64_MIN, 20 characters and a NUL, so 24 bytes are enough.
        snprintf(text, sizeof text, "%" PRId64, v);
        int tooLong = 0;
        if (!form.Parse(text, &tooLong))
            return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
    }
    return SendBigInt(cx, form);
}

bool IntegerToDecimal(ParameterContext& cx, int64_t v) {
    PackedDecimal form;
    // The same three routes as for BIGINT, but here each builder can fail and has its own
    // diagnostic.
    if (FitsInt32(v)) {
        if (!form.FromLong(static_cast<int32_t>(v)))
            return VORDO_PARAM_FAIL(cx, diag::kInternal);
    } else if (v >= 0 && v <= UINT32_MAX) {
        if (!form.FromULong(static_cast<uint32_t>(v)))
            return VORDO_PARAM_FAIL(cx, diag::kTooStupid);
    } else {
        // More than sixteen digits are whole digits the form cannot hold.
        char text[24];
        snprintf(text, sizeof text, "%" PRId64, v);
        int tooLong = 0;
        if (!form.Parse(text, &tooLong))
            return VORDO_PARAM_FAIL(cx, tooLong ? diag::kDataOutOfRange : diag::kInternal);
    }
    return SendDecimal(cx, form);
}

// The digits a NUMERIC or DECIMAL parameter takes, from its precision and
// scale; a precision of 0 declares neither, and the form's limits apply.
void DecimalLimits(const BoundParameter& p, int* scale, unsigned* wholeDigits) {
    // NUMERIC(12,2) gives a scale of 2 and 10 whole digits. A negative scale counts as 0.
    if (p.cbColDef == 0) {
        *scale = PackedDecimal::kAnyScale;
        *wholeDigits = PackedDecimal::kDigits;
        return;
    }
    *scale = p.ibScale < 0 ? 0 : p.ibScale;
    // The comparison guards an unsigned subtraction that would wrap: precision 2 with scale 4
    // leaves 0 whole digits.
    SQLULEN whole = p.cbColDef > SQLULEN(*scale) ? p.cbColDef - SQLULEN(*scale) : 0;
    *wholeDigits = whole < PackedDecimal::kDigits ? unsigned(whole) : PackedDecimal::kDigits;
}

// Fixed-point text with the given number of fraction digits and no '0'
// before the point: 1.5000000, .5000000, -.0500000. Sized for any double.
bool FloatingText(ParameterContext& cx, double v, int fractionDigits) {
    // The largest double has 309 whole digits; with a sign, the point, 17 fraction digits and the
    // NUL that is 329 bytes of the 372 here.
    char text[DBL_MAX_10_EXP + 64];
    int n = snprintf(text, sizeof text, "%.*f", fractionDigits, v);
    if (n < 0 || static_cast<size_t>(n) >= sizeof text)
        return VORDO_PARAM_FAIL(cx, diag::kInternal);
    char* digits = text[0] == '-' ? text + 1 : text;
    // The move covers the NUL as well, and starts after a minus sign: "-0.05" becomes "-.05".
    if (digits[0] == '0' && digits[1] == '.')
        memmove(digits, digits + 1, strlen(digits + 1) + 1);
    return cx.Text(text);
}

// An SQL_C_UBIGINT value past INT64_MAX: only the wider forms hold it.
bool ConvertFromLargeUnsigned(ParameterContext& cx, uint64_t u) {
    char text[24];
    // UINT64_MAX has 20 digits. The text serves the two builders and the character target alike.
    snprintf(text, sizeof text, "%" PRIu64, u);
    int tooLong = 0;
    switch (cx.target.form) {
    case SqlForm::BigInt: {
        BigIntForm form;
        if (!form.Parse(text, &tooLong))
            return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
        return SendBigInt(cx, form);
    }
    case SqlForm::Numeric: {
        PackedDecimal form;
        if (!form.Parse(text, &tooLong))
            return VORDO_PARAM_FAIL(cx, tooLong ? diag::kDataOutOfRange : diag::kInternal);
        return SendDecimal(cx, form);
    }
    case SqlForm::Double: return SendDouble(cx, static_cast<double>(u));
    case SqlForm::Real: {
        float f = static_cast<float>(u);
        // The float must read back as the same integer: 2^63 is a power of two and passes.
        if (static_cast<long double>(f) != static_cast<long double>(u))
            return VORDO_PARAM_FAIL(cx, diag::kFractionalDigitsLost);
        return SendSingle(cx, f);
    }
    case SqlForm::Char: return cx.Text(text);
    case SqlForm::Bit: return VORDO_PARAM_FAIL(cx, diag::kValueOutOfRange);
    // Values here start at 2^63, beyond the range of each of these columns.
    case SqlForm::TinyInt:
    case SqlForm::SmallInt:
    case SqlForm::Integer: return VORDO_PARAM_FAIL(cx, diag::kWholeDigitsLost);
    default: return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
    }
}

}  // namespace

bool ConvertFromInteger(ParameterContext& cx, const CTypeRow& c) {
    int64_t v = ReadInteger(cx.source, c);
    // The negative sign is only the top bit of an unsigned 64-bit value, so it must be caught
    // before the signed range checks below see it.
    if (!c.isSigned && c.width == 8 && v < 0)
        return ConvertFromLargeUnsigned(cx, static_cast<uint64_t>(v));
    switch (cx.target.form) {
    case SqlForm::Bit:
        // The byte is sent without the 0 or 1 check that other integer types get.
        if (c.rawBit)
            return cx.Fixed(cx.source, 1);
        if (v < 0 || v > 1)
            return VORDO_PARAM_FAIL(cx, diag::kValueOutOfRange);
        return SendInteger(cx, v, 1);
    case SqlForm::TinyInt:
    case SqlForm::SmallInt:
    case SqlForm::Integer: {
        IntegerRange r = RangeOf(cx.target.form);
        if (v < r.low || v > r.high) {
            // The unsigned type of the column's own width overflows only
            // its sign bit; a wider type loses whole digits.
            bool sameWidth = !c.isSigned && c.width == r.size;
            // For SMALLINT, 40000 from SQL_C_USHORT is reported as out of range, but the same
            // number from SQL_C_LONG as lost whole digits.
            return VORDO_PARAM_FAIL(cx, sameWidth ? diag::kDataOutOfRange : diag::kWholeDigitsLost);
        }
        return SendInteger(cx, v, r.size);
    }
    case SqlForm::BigInt: return IntegerToBigInt(cx, v);
    case SqlForm::Numeric: return IntegerToDecimal(cx, v);
    case SqlForm::Double: return SendDouble(cx, static_cast<double>(v));
    case SqlForm::Real: {
        float f = static_cast<float>(v);
        // A float holds 24 significant bits, so 16777217 would become 16777216 and is refused,
        // while 16777216 is sent.
        if (static_cast<long double>(f) != static_cast<long double>(v))
            return VORDO_PARAM_FAIL(cx, diag::kFractionalDigitsLost);
        return SendSingle(cx, f);
    }
    case SqlForm::Char: {
        char text[24];
        snprintf(text, sizeof text, "%" PRId64, v);
        return cx.Text(text);
    }
    // Listed instead of a default, so that each form has a visible decision; all of them end in
    // the refusal below.
    case SqlForm::Binary:
    case SqlForm::Date:
    case SqlForm::Time:
    case SqlForm::Timestamp: break;
    }
    return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
}

bool ConvertFromFloating(ParameterContext& cx, bool single) {
    float f = 0;
    double v;
    // v holds the value for both widths, as widening a float is exact. f is kept too, because some
    // targets need the original single value.
    if (single) {
        memcpy(&f, cx.source, 4);
        v = f;
    } else {
        memcpy(&v, cx.source, 8);
    }
    switch (cx.target.form) {
    case SqlForm::Bit:
        // Written as a negated range so that NaN, which fails each comparison, is refused too.
        if (!(v >= 0 && v < 2))
            return VORDO_PARAM_FAIL(cx, diag::kValueOutOfRange);
        // Values such as 0.5 or 1.5 lie in the range but are not a bit, and get their own
        // diagnostic.
        if (v != 0 && v != 1)
            return VORDO_PARAM_FAIL(cx, diag::kValueOutOfRangeInfo);
        return SendInteger(cx, static_cast<int64_t>(v), 1);
    case SqlForm::TinyInt:
    case SqlForm::SmallInt:
    case SqlForm::Integer: {
        IntegerRange r = RangeOf(cx.target.form);
        // The whole part is tested first: for TINYINT, 128.5 loses whole digits, while 127.9
        // passes the range and is then refused for its fraction.
        double whole = std::trunc(v);
        // The 32-bit limits are exact in a double, and the negated test refuses NaN before the
        // cast to an integer, which would be undefined for it.
        if (!(whole >= static_cast<double>(r.low) && whole <= static_cast<double>(r.high)))
            return VORDO_PARAM_FAIL(cx, diag::kWholeDigitsLost);
        if (whole != v)
            return VORDO_PARAM_FAIL(cx, diag::kFractionalDigitsLost);
        return SendInteger(cx, static_cast<int64_t>(whole), r.size);
    }
    case SqlForm::BigInt: {
        // The full value, not only its 32-bit part, while BIGINT holds it.
        BigIntForm form;
        if (!form.FromDouble(v))
            return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
        return SendBigInt(cx, form);
    }
    case SqlForm::Numeric: {
        // The shortest digits that read back as the value, rounded to the
        // parameter's scale: 0.1 is 0.1 and 0.005 in NUMERIC(12,2) is 0.01.
        // Whole digits beyond the precision (or the form's sixteen), NaN and
        // the infinities are out of range.
        PackedDecimal form;
        int scale;
        unsigned wholeDigits;
        DecimalLimits(cx.param, &scale, &wholeDigits);
        // A float must not go through v: 0.1f widened to double needs many more digits to read
        // back than the 0.1 that identifies it as a float.
        PackedDecimal::Fit fit =
            single ? form.FromFloat(f, scale, wholeDigits) : form.FromDouble(v, scale, wholeDigits);
        // Only a value that is too large is refused; one rounded to the scale is still sent.
        if (fit == PackedDecimal::Fit::kTooLarge)
            return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
        return SendDecimal(cx, form);
    }
    case SqlForm::Double: return SendDouble(cx, v);
    case SqlForm::Real:
        if (single)
            return SendSingle(cx, f);
        // A finite double beyond the single range would arrive as infinity.
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX)
            return VORDO_PARAM_FAIL(cx, diag::kDataOutOfRange);
        // NaN and the infinities pass the test above and stay what they are; a finite value is
        // rounded to single precision.
        return SendSingle(cx, static_cast<float>(v));
    case SqlForm::Char: return FloatingText(cx, v, single ? 7 : 17);
    case SqlForm::Binary:
    case SqlForm::Date:
    case SqlForm::Time:
    case SqlForm::Timestamp: break;
    }
    return VORDO_PARAM_FAIL(cx, diag::kConversionNotSupported);
}

}  // namespace vordo
