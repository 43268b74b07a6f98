// The wide character C type: UTF-16LE text from the application, converted
// to UTF-8 and then sent as a character value would be.
#include <cstring>

#include "base/memory.h"
#include "core/utf16.h"
#include "types/parameter_conversion.h"
#include "types/parameter_context.h"

namespace vordo {

bool ConvertFromWChar(ParameterContext& cx) {
    // A wide text ends at its NUL unit or after the length; an odd last
    // byte is no unit.
    size_t units = WideTextBytes(cx.source, cx.length) / 2;
    uint8_t* text = static_cast<uint8_t*>(AllocateMemory(3 * units + 1));
    if (!text)
        return VORDO_PARAM_FAIL(cx, diag::kMemory);
    size_t n = 0;
    bool ok = Utf16ToUtf8(cx.source, units, reinterpret_cast<char*>(text), &n);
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
