/*
 * Gives elements their names and puts those names in front of trace text. Two tables generated
 * from VORDO_ELEMENT_IDS are indexed by id, and the lookups check the range before touching them.
 * Both trace functions test the switch, format name and suffix into a stack buffer and hand that
 * on.
 */
#include "wire/element.h"

#include <cstdarg>
#include <cstdio>

#include "base/trace.h"

namespace vordo {

namespace {

// Filled by position, so the list must run from 0 without gaps or swaps: columnName answers to 5
// only because it stands sixth.
const char* const kElementNames[kElementIdCount] = {
#define VORDO_ELEMENT_NAME(id, name, kind) #name,
    VORDO_ELEMENT_IDS(VORDO_ELEMENT_NAME)
#undef VORDO_ELEMENT_NAME
};

constexpr bool SameText(const char* a, const char* b) { return *a == *b && (*a == '\0' || SameText(a + 1, b + 1)); }
const bool kHasClass[kElementIdCount] = {
#define VORDO_ELEMENT_HAS_CLASS(id, name, kind) !SameText(#kind, "NameOnly"),
    VORDO_ELEMENT_IDS(VORDO_ELEMENT_HAS_CLASS)
#undef VORDO_ELEMENT_HAS_CLASS
};

// Formats name + suffixFormat with the arguments.
void FormatElementText(Eid id, char* out, size_t size, const char* suffixFormat, va_list args) {
    // The suffix starts where the name ended: after rowNumber, at out + 9 with size - 9 left. A
    // name that fills the buffer drops the suffix.
    int n = snprintf(out, size, "%s", ElementIdName(id));
    if (n < 0 || static_cast<size_t>(n) >= size)
        return;
    vsnprintf(out + n, size - static_cast<size_t>(n), suffixFormat, args);
}

}  // namespace

const char* ElementIdName(int id) { return (id >= 0 && id < kElementIdCount) ? kElementNames[id] : "<unknown>"; }

bool ElementIdHasClass(int id) { return id >= 0 && id < kElementIdCount && kHasClass[id]; }

void ElementName(const CQElement& element, const char* suffix, char* out, size_t size) {
    snprintf(out, size, "%s%s", ElementIdName(element.ElementId()), suffix ? suffix : "");
}

void TraceElementLine(Eid id, const char* suffixFormat, ...) {
    if (!TracingElements())
        return;
    char text[1024];
    va_list args;
    va_start(args, suffixFormat);
    FormatElementText(id, text, sizeof text, suffixFormat, args);
    va_end(args);
    TraceLine('P', 2, "%s", text);
}

void TraceElementDump(Eid id, const void* bytes, size_t length, const char* suffixFormat, ...) {
    if (!TracingElements())
        return;
    char title[256];
    va_list args;
    va_start(args, suffixFormat);
    FormatElementText(id, title, sizeof title, suffixFormat, args);
    va_end(args);
    TraceDump(title, bytes,
              length > static_cast<size_t>(kTraceDumpLimit) ? kTraceDumpLimit : static_cast<long>(length));
}

}  // namespace vordo
