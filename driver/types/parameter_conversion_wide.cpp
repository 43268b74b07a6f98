// The wide character C type: UTF-16LE text from the application, converted
// to UTF-8 and then sent as a character value would be.
#include <cstring>

#include "core/memory.h"
#include "types/parameter_conversion.h"
#include "types/parameter_context.h"

namespace vordo {

namespace {

uint32_t Unit(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }

// UTF-8 of the units at source; false for a surrogate without its partner.
// out holds at least 3 bytes per unit.
bool EncodeUtf8(const uint8_t* source, size_t units, uint8_t* out, size_t* written) {
    uint8_t* o = out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = Unit(source + 2 * i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units)
                return false;
            uint32_t low = Unit(source + 2 * (i + 1));
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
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
    *written = size_t(o - out);
    return true;
}

}  // namespace

bool ConvertFromWChar(ParameterContext& cx) {
    // A wide text ends at its NUL unit or after the length; an odd last
    // byte is no unit.
    size_t units = WideTextBytes(cx.source, cx.length) / 2;
    uint8_t* text = static_cast<uint8_t*>(AllocateMemory(3 * units + 1));
    if (!text)
        return VORDO_PARAM_FAIL(cx, diag::kMemory);
    size_t n = 0;
    bool ok = EncodeUtf8(cx.source, units, text, &n);
    if (ok) {
        text[n] = '\0';
        const uint8_t* source = cx.source;
        size_t length = cx.length;
        cx.source = text;
        cx.length = n;
        ok = ConvertFromChar(cx, nullptr);
        cx.source = source;
        cx.length = length;
    } else {
        VORDO_PARAM_FAIL(cx, diag::kInvalidWideText);
    }
    FreeMemory(text);
    return ok;
}

}  // namespace vordo
