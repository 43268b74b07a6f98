/*
 * Converts lists of protocol extensions between text and the Extensions record.
 * OfferedExtensionsText gives the fixed list to offer, ReadServerVersion takes apart the list
 * found in a received text and lowers each version to the highest known here, and ExtensionsText
 * prints a record. Reading and printing share the name constants, but the offered text spells the
 * names out itself, so both must change together.
 */
#include "protocol/extensions.h"

#include <cstdio>
#include <cstring>

namespace vordo {

namespace {

constexpr char kBlockFetchName[] = "block-fetch";
constexpr char kLongTextName[] = "long-text";
constexpr char kBatchExecuteName[] = "batch-execute";
constexpr char kFirstBlockName[] = "first-block";

// Where needle starts in the first length bytes of text, or -1.
long Find(const char* text, uint32_t length, const char* needle) {
    size_t n = strlen(needle);
    // Testing n <= length first keeps the unsigned length - n from wrapping when the needle is
    // longer than the text.
    for (uint32_t i = 0; n <= length && i <= length - n; ++i)
        if (memcmp(text + i, needle, n) == 0)
            return static_cast<long>(i);
    return -1;
}

}  // namespace

const char* OfferedExtensionsText(bool batchExecute) {
    return batchExecute ? "\nvordo-extensions: block-fetch/1 long-text/1 batch-execute/1 first-block/1"
                        : "\nvordo-extensions: block-fetch/1 long-text/1 first-block/1";
}

// Returns the length of the text in front of the marker, or the whole length when there is no
// marker.
uint32_t ReadServerVersion(const char* text, uint32_t length, Extensions& named) {
    named = Extensions();
    long at = Find(text, length, kExtensionsMarker);
    if (at < 0)
        return length;
    const char* p = text + at + sizeof kExtensionsMarker - 1;
    const char* end = text + length;
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        const char* word = p;
        while (p < end && *p != ' ')
            ++p;
        const char* slash = static_cast<const char*>(memchr(word, '/', static_cast<size_t>(p - word)));
        // A word needs something on both sides of the slash: "long-text", "/1" and "long-text/"
        // are passed over and the scan goes on.
        if (!slash || slash == word || slash + 1 == p)
            continue;
        unsigned long version = 0;
        bool digits = true;
        for (const char* d = slash + 1; d < p; ++d) {
            // The bound is tested before each digit is added, so version never exceeds 655359 and
            // cannot overflow, however many digits arrive.
            if (*d < '0' || *d > '9' || version > 65535) {
                digits = false;
                break;
            }
            version = version * 10 + static_cast<unsigned long>(*d - '0');
        }
        if (!digits || version == 0)
            continue;
        size_t nameLength = static_cast<size_t>(slash - word);
        auto is = [&](const char* name) { return nameLength == strlen(name) && memcmp(word, name, nameLength) == 0; };
        // The lower version wins, and a name given twice keeps its last usable version.
        if (is(kBlockFetchName))
            named.blockFetch = static_cast<uint16_t>(version < kBlockFetchVersion ? version : kBlockFetchVersion);
        else if (is(kLongTextName))
            named.longText = static_cast<uint16_t>(version < kLongTextVersion ? version : kLongTextVersion);
        else if (is(kBatchExecuteName))
            named.batchExecute = static_cast<uint16_t>(version < kBatchExecuteVersion ? version : kBatchExecuteVersion);
        else if (is(kFirstBlockName))
            named.firstBlock = static_cast<uint16_t>(version < kFirstBlockVersion ? version : kFirstBlockVersion);
    }
    return static_cast<uint32_t>(at);
}

void ExtensionsText(const Extensions& e, char* out, uint32_t size) {
    if (size == 0)
        return;
    if (!e.Any()) {
        snprintf(out, size, "none");
        return;
    }
    out[0] = '\0';
    size_t used = 0;
    auto add = [&](const char* name, uint16_t version) {
        if (!version || used >= size)
            return;
        // snprintf returns the length it wanted to write, so after a cut used reaches size or more
        // and later calls to add stop.
        int n = snprintf(out + used, size - used, "%s%s/%u", used ? " " : "", name, static_cast<unsigned>(version));
        if (n > 0)
            used += static_cast<size_t>(n);
    };
    add(kBlockFetchName, e.blockFetch);
    add(kLongTextName, e.longText);
    add(kBatchExecuteName, e.batchExecute);
    add(kFirstBlockName, e.firstBlock);
}

}  // namespace vordo
