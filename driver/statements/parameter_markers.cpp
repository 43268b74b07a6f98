#include "statements/parameter_markers.h"

namespace vordo {

namespace {

struct Markers {
    uint32_t count = 0;
    // Whether an engine may read markers the count leaves out.
    bool uncounted = false;
};

bool NameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool NameChar(char c) { return NameStart(c) || Digit(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80; }

// A marker the engine numbers itself, or a dollar quote, at text[i]: the
// count of '?' says nothing of the parameters such a text names.
bool OtherMarker(const char* text, size_t length, size_t i) {
    char c = text[i];
    char next = i + 1 < length ? text[i + 1] : '\0';
    switch (c) {
    case '?': return Digit(next);
    case ':': return NameChar(next) && (i == 0 || text[i - 1] != ':');  // not a cast (::)
    case '@': return NameChar(next);
    case '$': return (i == 0 || !NameChar(text[i - 1])) && NameChar(next);
    default: return false;
    }
}

Markers Scan(const char* text, size_t length) {
    Markers m;
    size_t i = 0;
    while (i < length) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            // A doubled quote stays inside; an unclosed one runs to the end.
            bool closed = false;
            for (++i; i < length; ++i) {
                if (text[i] == c) {
                    if (i + 1 < length && text[i + 1] == c) {
                        ++i;
                    } else {
                        closed = true;
                        break;
                    }
                }
            }
            m.uncounted = m.uncounted || !closed;
            ++i;
        } else if (c == '-' && i + 1 < length && text[i + 1] == '-') {
            while (i < length && text[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            i += 2;
            while (i < length && !(text[i] == '*' && i + 1 < length && text[i + 1] == '/')) {
                // One engine nests comments, the other does not.
                if (text[i] == '/' && i + 1 < length && text[i + 1] == '*')
                    m.uncounted = true;
                ++i;
            }
            i += 2;
        } else {
            m.uncounted = m.uncounted || OtherMarker(text, length, i);
            if (c == '?' && m.count < 65535)
                ++m.count;
            ++i;
        }
    }
    return m;
}

}  // namespace

uint16_t CountParameterMarkers(const char* text, size_t length) {
    return static_cast<uint16_t>(Scan(text, length).count);
}

uint16_t HighestMarkedParameter(const char* text, size_t length) {
    Markers m = Scan(text, length);
    return m.uncounted ? kEveryParameter : static_cast<uint16_t>(m.count);
}

}  // namespace vordo
