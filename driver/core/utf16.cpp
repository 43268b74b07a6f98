/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Toward UTF-16, the decoder
 * yields a code point and the bytes it used, and the loop stores one unit or a surrogate pair,
 * still counting once the buffer is full. Toward UTF-8, a lone surrogate ends the conversion
 * instead of being replaced.
 */
#include "core/utf16.h"

#include <cstring>

namespace vordo {

namespace {

void PutUnit(void* out, size_t at, uint16_t unit) { memcpy(static_cast<char*>(out) + 2 * at, &unit, 2); }

bool Continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The code point of the sequence at s (n bytes left) and its byte count;
// a maximal invalid prefix (at least one byte) gives U+FFFD.
uint32_t Decode(const uint8_t* s, size_t n, size_t* used) {
    uint8_t b = s[0];
    *used = 1;
    if (b < 0x80)
        return b;
    size_t need;
    uint32_t c;
    // The second byte's range excludes overlong forms, surrogates and code
    // points past U+10FFFF, so they end as invalid after one byte.
    uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        c = b & 0x0F;
        // E0 80 80 would spell U+0000 in three bytes.
        if (b == 0xE0)
            low = 0xA0;
        // ED A0 80 would be U+D800, the first surrogate.
        if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        c = b & 0x07;
        if (b == 0xF0)
            low = 0x90;
        // F4 90 80 80 would be U+110000, one past the last code point.
        if (b == 0xF4)
            high = 0x8F;
    } else {
        // A stray continuation byte, C0, C1, or F5 and above: one byte is used up.
        return kReplacementCharacter;
    }
    for (size_t i = 1; i <= need; ++i) {
        if (i >= n)
            return kReplacementCharacter;
        uint8_t next = s[i];
        // The byte that breaks a sequence is not counted in used, so it is decoded afresh: E2 82
        // 41 gives U+FFFD and then "A".
        if (i == 1 ? (next < low || next > high) : !Continuation(next))
            return kReplacementCharacter;
        // E2 82 AC grows from 0x02 to 0x82 to 0x20AC.
        c = c << 6 | (next & 0x3F);
        *used = i + 1;
    }
    return c;
}

}  // namespace

uint16_t Utf16Unit(const void* units, size_t at) {
    uint16_t unit;
    memcpy(&unit, static_cast<const char*>(units) + 2 * at, 2);
    return unit;
}

Utf16Out Utf8ToUtf16(const char* utf8, size_t n, void* out, size_t room) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(utf8);
    Utf16Out r{0, 0, false};
    size_t space = room > 0 ? room - 1 : 0;
    for (size_t at = 0; at < n;) {
        size_t used;
        uint32_t c = Decode(s + at, n - at, &used);
        at += used;
        size_t units = c >= 0x10000 ? 2 : 1;
        // Until the first character that does not fit, total equals written and serves as the
        // index. After it nothing more is stored, or a short character could follow a pair that
        // was left out.
        if (!r.truncated && r.total + units <= space) {
            if (out && units == 1) {
                PutUnit(out, r.total, uint16_t(c));
            } else if (out) {
                // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits give D83D, the
                // lower ten DE00.
                PutUnit(out, r.total, uint16_t(0xD800 + ((c - 0x10000) >> 10)));
                PutUnit(out, r.total + 1, uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            }
            r.written += units;
        } else {
            r.truncated = true;
        }
        r.total += units;
    }
    // With no room even an empty text counts as truncated, since its NUL has no place.
    if (room == 0)
        r.truncated = true;
    else if (out)
        PutUnit(out, r.written, 0);
    return r;
}

bool Utf16ToUtf8(const void* units, size_t count, char* out, size_t* written) {
    uint8_t* o = reinterpret_cast<uint8_t*>(out);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = Utf16Unit(units, i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate in the last unit gets 0 as its partner and fails the range test.
            uint32_t low = i + 1 < count ? Utf16Unit(units, i + 1) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        // One unit makes at most three bytes and a pair makes four, so three bytes a unit are
        // enough.
        if (c < 0x80) {
            *o++ = uint8_t(c);
        } else if (c < 0x800) {
            *o++ = uint8_t(0xC0 | c >> 6);
            *o++ = uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = uint8_t(0xE0 | c >> 12);
            *o++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *o++ = uint8_t(0x80 | (c & 0x3F));
        } else {
            *o++ = uint8_t(0xF0 | c >> 18);
            *o++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
            *o++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *o++ = uint8_t(0x80 | (c & 0x3F));
        }
    }
    *written = size_t(o - reinterpret_cast<uint8_t*>(out));
    return true;
}

size_t Utf16Length(const void* units, size_t limit) {
    size_t n = 0;
    while (n < limit && Utf16Unit(units, n) != 0)
        ++n;
    return n;
}

}  // namespace vordo
