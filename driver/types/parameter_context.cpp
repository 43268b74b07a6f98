/*
 * Builds a parameter's converted value: both Text forms and Fixed end in Bytes, which takes the
 * buffer from the parameter and fills it, or queues a diagnostic and returns false.
 */
#include "types/parameter_context.h"

#include <cstring>

#include "wire/native_lengths.h"

namespace vordo {

uint32_t ParameterContext::NativeLength() const {
    if (target.nativeIndex < 0 || target.nativeIndex >= NL_COUNT || !nativeLengths)
        return 0;
    return nativeLengths[target.nativeIndex];
}

bool ParameterContext::Bytes(size_t n, const void* value, size_t size) {
    if (n > UINT32_MAX)
        return VORDO_PARAM_FAIL(*this, diag::kMemory);
    uint8_t* out = param.TakeConverted(static_cast<uint32_t>(n));
    if (!out)
        return VORDO_PARAM_FAIL(*this, diag::kMemory);
    size_t copied = n < size ? n : size;
    if (copied)
        memcpy(out, value, copied);
    return true;
}

bool ParameterContext::Text(const char* text, size_t n) {
    // With its NUL the text needs n + 1 bytes, which must still fit the 32-bit length.
    if (n >= UINT32_MAX)
        return VORDO_PARAM_FAIL(*this, diag::kMemory);
    // TakeConverted zeroes the buffer, so the NUL is already in place.
    return Bytes(n + 1, text, n);
}

bool ParameterContext::Text(const char* text) { return Text(text, strlen(text)); }

}  // namespace vordo
