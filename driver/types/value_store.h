// Writing a converted value into the application's buffer: the shared steps
// of the conversion rules, so that each class states only its own data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sql.h>

#include "types/conversion.h"

namespace vordo {

inline void StoreLength(SQLLEN* length, SQLLEN value) {
    if (length)
        *length = value;
}

// A fixed-size result: its bytes and its size as the length.
inline int StoreFixed(void* buffer, SQLLEN* length, const void* value, size_t size, int result = CONV_OK) {
    if (buffer)
        std::memcpy(buffer, value, size);
    StoreLength(length, SQLLEN(size));
    return result;
}

template <class T>
int StoreValue(void* buffer, SQLLEN* length, T value, int result = CONV_OK) {
    return StoreFixed(buffer, length, &value, sizeof value, result);
}

// An integer into an integer, FLOAT or DOUBLE target. checked: the range
// rule; otherwise the value is written as is, cut to the target's width.
int StoreInteger(ConversionTarget target, int64_t value, bool checked, void* buffer, SQLLEN* length);

// The real rule: v truncated toward zero into an integer target;
// CONV_FRACTION when that cut a fraction.
int StoreTruncated(ConversionTarget target, double v, void* buffer, SQLLEN* length);

// A number given exactly, as its sign, the magnitude of its whole part and
// whether a fraction was cut from it, into an integer target (a double
// would round the 64-bit ones past 2^53): CONV_LOST outside the target's
// range (a negative value for an unsigned target, also above -1), else the
// whole part, CONV_FRACTION when a fraction was cut.
int StoreWhole(ConversionTarget target, bool negative, uint64_t magnitude, bool fraction, void* buffer, SQLLEN* length);

// The nearest single when |v| is within the single range; reportInexact
// makes a single that differs from v CONV_TRUNCATED.
int StoreSingle(double v, bool reportInexact, void* buffer, SQLLEN* length);

// A text that is delivered whole or not at all: CONV_LOST unless
// size + 1 <= bufferLength. lengthOnRefusal stores size also then.
int StoreWholeText(const char* text, size_t size, void* buffer, SQLLEN bufferLength, SQLLEN* length,
                   bool lengthOnRefusal);

// A number's text, cut when at least the digits before the point fit.
int StoreNumberText(const char* text, size_t size, size_t point, void* buffer, SQLLEN bufferLength, SQLLEN* length);

// Which buffers the held form of a fixed-size value needs, and which length
// a refusal stores.
struct HeldBytesRule {
    enum Refusal : uint8_t { kNoLength, kSizeLength, kValueLength };
    bool needsValueLength;  // the column's length must fit as well
    Refusal refusal;
};

// The held form of a fixed-size value: size bytes, refused when they or
// (by the rule) the column's length exceed the buffer length.
int StoreHeldBytes(const void* bytes, size_t size, uint32_t valueLength, HeldBytesRule rule, void* buffer,
                   SQLLEN bufferLength, SQLLEN* length);

// Held bytes that are cut to the buffer: with a NUL (terminate, for
// SQL_C_CHAR) or without (SQL_C_BINARY). The length is always size.
int StoreCutBytes(const void* bytes, size_t size, void* buffer, SQLLEN bufferLength, SQLLEN* length, bool terminate);

}  // namespace vordo
