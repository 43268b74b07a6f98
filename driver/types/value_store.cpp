/*
 * Puts converted numbers, texts and held bytes into the application's buffer and answers with a
 * conversion result. The integer and real functions test the range where one applies before they
 * store, so a number they refuse leaves both buffer and length untouched. The text and byte
 * functions turn the buffer length into a capacity, choose from it between whole, cut and refused,
 * and differ in whether a refusal still stores a length. Nothing is kept between calls.
 */
#include "types/value_store.h"

#include <cfloat>
#include <cmath>

#include "core/text_copy.h"

namespace vordo {

namespace {

// Both bounds are inclusive. The {0, 0} rows belong to targets that IsIntegerTarget refuses and
// are not ranges.
struct IntegerTarget {
    int64_t low;
    int64_t high;
};

// Indexed by ConversionTarget; the integer targets only.
constexpr IntegerTarget kRanges[kTargetCount] = {
    {0, 0},
    {0, 0},
    {0, 1},                  // BIT
    {-128, 127},             // TINYINT
    {0, 255},                // UTINYINT
    {-32768, 32767},         // SHORT
    {0, 65535},              // USHORT
    {INT32_MIN, INT32_MAX},  // LONG
    {0, UINT32_MAX},         // ULONG
    {0, 0},                  // FLOAT
    {0, 0},                  // DOUBLE
    {0, 0},                  // DATE
    {0, 0},                  // TIME
    {0, 0},                  // TIMESTAMP
    {INT64_MIN, INT64_MAX},  // SBIGINT
    {0, INT64_MAX},          // UBIGINT: past INT64_MAX only from BIGINT and reals, stored apart
};

// Relies on the enumerators from kToBit to kToULong being contiguous and all integers. Each
// function here that reads kRanges makes this test first.
bool IsIntegerTarget(ConversionTarget target) {
    return (target >= kToBit && target <= kToULong) || target == kToSBigInt || target == kToUBigInt;
}

// The casts keep the low bits, so a range test has to come before where one is wanted: 300 for
// kToUTinyInt is stored as 44. The type chosen also sets the reported length.
int StoreIntegerBits(ConversionTarget target, int64_t value, void* buffer, SQLLEN* length, int result) {
    switch (target) {
    case kToBit:
    case kToUTinyInt: return StoreValue(buffer, length, uint8_t(value), result);
    case kToTinyInt: return StoreValue(buffer, length, int8_t(value), result);
    case kToShort: return StoreValue(buffer, length, int16_t(value), result);
    case kToUShort: return StoreValue(buffer, length, uint16_t(value), result);
    case kToLong: return StoreValue(buffer, length, int32_t(value), result);
    case kToULong: return StoreValue(buffer, length, uint32_t(value), result);
    case kToSBigInt: return StoreValue(buffer, length, value, result);
    case kToUBigInt: return StoreValue(buffer, length, uint64_t(value), result);
    default: return CONV_LOST;
    }
}

// The usable bytes of the application's buffer; none without one.
size_t Capacity(SQLLEN bufferLength, const void* buffer) {
    // A negative length counts as 0 too, which keeps it from becoming a huge size_t.
    return buffer && bufferLength > 0 ? size_t(bufferLength) : 0;
}

}  // namespace

int StoreInteger(ConversionTarget target, int64_t value, bool checked, void* buffer, SQLLEN* length) {
    // FLOAT and DOUBLE ignore checked and give CONV_OK even when rounded: 16777217 becomes the
    // single 16777216.
    if (target == kToFloat)
        return StoreValue(buffer, length, float(value));
    if (target == kToDouble)
        return StoreValue(buffer, length, double(value));
    if (!IsIntegerTarget(target))
        return CONV_LOST;
    if (checked && (value < kRanges[target].low || value > kRanges[target].high))
        return CONV_LOST;
    return StoreIntegerBits(target, value, buffer, length, CONV_OK);
}

int StoreTruncated(ConversionTarget target, double v, void* buffer, SQLLEN* length) {
    if (!IsIntegerTarget(target))
        return CONV_LOST;
    // Written so that NaN fails every test. The 64-bit bounds are powers of
    // two, exact as doubles, where INT64_MAX as a double is not.
    if (target == kToSBigInt) {
        if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
            return CONV_LOST;
    } else if (target == kToUBigInt) {
        if (!(v >= 0 && v < 18446744073709551616.0))
            return CONV_LOST;
        // Stored here because a whole part from 2^63 up does not fit the int64_t that
        // StoreIntegerBits takes.
        double whole = std::trunc(v);
        return StoreValue(buffer, length, uint64_t(whole), whole == v ? CONV_OK : CONV_FRACTION);
    } else if (target == kToBit) {
        // The bound is 2 and not the table's 1, so that 1.5 gives 1 with CONV_FRACTION.
        if (!(v >= 0 && v < 2))
            return CONV_LOST;
    } else if (!(v >= double(kRanges[target].low) && v <= double(kRanges[target].high))) {
        // The test sees v before truncation: 32767.5 is lost for kToShort, and -0.5 for an
        // unsigned target.
        return CONV_LOST;
    }
    double whole = std::trunc(v);
    return StoreIntegerBits(target, int64_t(whole), buffer, length, whole == v ? CONV_OK : CONV_FRACTION);
}

int StoreWhole(ConversionTarget target, bool negative, uint64_t magnitude, bool fraction, void* buffer,
               SQLLEN* length) {
    if (!IsIntegerTarget(target))
        return CONV_LOST;
    int outcome = fraction ? CONV_FRACTION : CONV_OK;
    // A negative zero without a fraction goes on as plain 0. -0.5 comes as magnitude 0 with a
    // fraction: lost for an unsigned target, 0 with CONV_FRACTION for a signed one.
    if (negative && (magnitude != 0 || fraction)) {
        // Subtracting as uint64_t gives the magnitude of low without signed overflow: 32768 for
        // kToShort, 2^63 for kToSBigInt.
        if (kRanges[target].low == 0 || magnitude > uint64_t(0) - uint64_t(kRanges[target].low))
            return CONV_LOST;
        return StoreIntegerBits(target, int64_t(uint64_t(0) - magnitude), buffer, length, outcome);
    }
    uint64_t high = target == kToUBigInt ? UINT64_MAX : uint64_t(kRanges[target].high);
    if (magnitude > high)
        return CONV_LOST;
    return StoreIntegerBits(target, int64_t(magnitude), buffer, length, outcome);
}

int StoreSingle(double v, bool reportInexact, void* buffer, SQLLEN* length) {
    // NaN and both infinities fail this test.
    if (!(v >= -double(FLT_MAX) && v <= double(FLT_MAX)))
        return CONV_LOST;
    float single = float(v);
    // With reportInexact, 0.5 is CONV_OK, while 0.1 is CONV_TRUNCATED because its single widens to
    // another double.
    return StoreValue(buffer, length, single, reportInexact && double(single) != v ? CONV_TRUNCATED : CONV_OK);
}

int StoreWholeText(const char* text, size_t size, void* buffer, SQLLEN bufferLength, SQLLEN* length,
                   bool lengthOnRefusal) {
    // Equality refuses because the NUL needs a byte: 5 characters need a buffer of 6. Capacity 0
    // refuses even an empty text, so the writes below have a buffer.
    if (size >= Capacity(bufferLength, buffer)) {
        if (lengthOnRefusal)
            StoreLength(length, SQLLEN(size));
        return CONV_LOST;
    }
    if (size > 0)
        std::memcpy(buffer, text, size);
    static_cast<char*>(buffer)[size] = '\0';
    StoreLength(length, SQLLEN(size));
    return CONV_OK;
}

int StoreNumberText(const char* text, size_t size, size_t point, void* buffer, SQLLEN bufferLength, SQLLEN* length) {
    StoreLength(length, SQLLEN(size));
    size_t capacity = Capacity(bufferLength, buffer);
    // For "123.45" (size 6, point 3) a buffer of 7 takes it whole, one of 4 can still take "123",
    // and one of 3 is refused. The length is stored in each case.
    if (size >= capacity && point >= capacity)
        return CONV_LOST;
    return CopyTextOut(text, size, buffer, SQLLEN(capacity)).truncated ? CONV_TRUNCATED : CONV_OK;
}

int StoreHeldBytes(const void* bytes, size_t size, uint32_t valueLength, HeldBytesRule rule, void* buffer,
                   SQLLEN bufferLength, SQLLEN* length) {
    size_t capacity = Capacity(bufferLength, buffer);
    // With needsValueLength, 4 held bytes of a column of length 10 are refused by a buffer of 6
    // although they would fit.
    if (size > capacity || (rule.needsValueLength && valueLength > capacity)) {
        if (rule.refusal == HeldBytesRule::kSizeLength)
            StoreLength(length, SQLLEN(size));
        else if (rule.refusal == HeldBytesRule::kValueLength)
            StoreLength(length, SQLLEN(valueLength));
        return CONV_LOST;
    }
    return StoreFixed(buffer, length, bytes, size);
}

int StoreCutBytes(const void* bytes, size_t size, void* buffer, SQLLEN bufferLength, SQLLEN* length, bool terminate) {
    StoreLength(length, SQLLEN(size));
    size_t capacity = Capacity(bufferLength, buffer);
    if (terminate) {
        bool cut = CopyTextOut(static_cast<const char*>(bytes), size, buffer, SQLLEN(capacity)).truncated;
        return cut ? CONV_TRUNCATED : CONV_OK;
    }
    // Without a NUL, 10 bytes fill a buffer of 10 and are not cut. A null buffer copies nothing
    // and still reports CONV_TRUNCATED when size is above 0.
    size_t n = size <= capacity ? size : capacity;
    if (n > 0)
        std::memcpy(buffer, bytes, n);
    return size <= capacity ? CONV_OK : CONV_TRUNCATED;
}

}  // namespace vordo
