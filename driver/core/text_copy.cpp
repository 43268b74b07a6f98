/*
 * Copies as much of a text as fits together with its NUL: 10 characters into 8 bytes give 7
 * written and truncated set, while 7 fit whole.
 */
#include "core/text_copy.h"

#include <cstring>

namespace vordo {

TextCopy CopyTextOut(const char* text, size_t length, void* buffer, SQLLEN bufferLength) {
    if (bufferLength <= 0)
        return {0, true};
    const size_t room = static_cast<size_t>(bufferLength) - 1;
    const bool truncated = length > room;
    const size_t n = truncated ? room : length;
    if (!buffer)
        return {0, truncated};
    char* out = static_cast<char*>(buffer);
    if (n > 0)
        memcpy(out, text, n);
    out[n] = '\0';
    return {n, truncated};
}

}  // namespace vordo
