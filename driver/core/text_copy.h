// A text into the application's buffer: whole with its NUL when it fits,
// else cut to the buffer less one byte and terminated. Callers keep their
// own length output, return code and "01004".
#pragma once

#include <cstddef>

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
TextCopy CopyTextOut(const char* text, size_t length, void* buffer, SQLLEN bufferLength);

}  // namespace vordo
