/*
 * Counts markers in one forward pass; each turn of the loop skips a whole literal or comment, or
 * examines one other character.
 */
#include "statements/parameter_markers.h"

namespace vordo {

uint16_t CountParameterMarkers(const char* text, size_t length) {
    uint32_t count = 0;
    size_t i = 0;
    while (i < length) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote stays inside; an unclosed one runs to the end.
            for (++i; i < length; ++i) {
                // In 'it''s ?' the quotes at 3 and 4 are a pair, so the literal runs on to 8.
                if (text[i] == c) {
                    if (i + 1 < length && text[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
            ++i;
        } else if (c == '-' && i + 1 < length && text[i + 1] == '-') {
            while (i < length && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            i += 2;
            while (i < length && !(text[i] == '*' && i + 1 < length && text[i + 1] == '/'))
                ++i;
            i += 2;
        } else {
            if (c == '?' && count < 65535)
                ++count;
            ++i;
        }
    }
    return static_cast<uint16_t>(count);
}

}  // namespace vordo
