// A text into the application's buffer: whole with its NUL when it fits,
// else cut to the buffer less one byte and terminated. Callers keep their
// own length output, return code and "01004".
#pragma once

#include <cstddef>
#include <cstring>

#include <sql.h>

namespace vordo {

struct TextCopy {
    size_t written;  // bytes of text in the buffer, the NUL not counted
    bool truncated;  // the text and its NUL did not fit in bufferLength
};

// A bufferLength of 0 or less holds nothing, not even the NUL, so any text
// is truncated there. A null buffer receives nothing but is judged by its
// length all the same: an application that asks only for the length learns
// whether that size would have held the text.
inline TextCopy CopyTextOut(const char* text, size_t length, void* buffer, SQLLEN bufferLength) {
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
