// Text between the UTF-8 of the wire and the UTF-16 of wide applications
// (unixODBC's two-byte SQLWCHAR, in the machine's byte order). Buffers of
// units may be unaligned: every unit is read and written bytewise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

// U+FFFD: what an invalid UTF-8 sequence from the server becomes.
inline constexpr uint16_t kReplacementCharacter = 0xFFFD;

struct Utf16Out {
    size_t written;  // units stored, the NUL not counted
    size_t total;    // units of the whole text
    bool truncated;  // the text and its NUL did not fit
};

// The UTF-16 of n bytes of UTF-8 into out, which holds room units, NUL
// included (room 0 stores nothing; a null out stores nothing but counts).
// A text that does not fit is cut at a whole character and terminated.
// Each maximal invalid or cut-off sequence becomes one U+FFFD, so the
// output is always well-formed.
Utf16Out Utf8ToUtf16(const char* utf8, size_t n, void* out, size_t room);

// The UTF-8 of units UTF-16 units into out, which holds 3 bytes a unit, no
// NUL added; false (nothing promised of out) for a surrogate without its
// partner.
bool Utf16ToUtf8(const void* units, size_t count, char* out, size_t* written);

// Units before the first NUL unit, among at most limit units.
size_t Utf16Length(const void* units, size_t limit);

// One unit of an unaligned buffer.
uint16_t Utf16Unit(const void* units, size_t at);

}  // namespace vordo
