/*
 * Writes, reads and masks the text in which a server lists its protocol extensions and hands over
 * the cancel key. The offers are rendered from kExtensionTable, and ReadServerVersion matches a
 * received list against the same table, so both directions follow its rows. Received text is
 * handled as pointer and length, without relying on a terminator. Versions in use are reached
 * through each row's member pointer, where 0 means not in use.
 */
#include "wire/extensions.h"

#include <cstdio>
#include <cstring>

namespace vordo {

namespace {

// Uppercase digits are refused, so a key containing one counts as malformed.
bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Where needle starts in the first length bytes of text, or -1.
long Find(const char* text, uint32_t length, const char* needle) {
    size_t n = strlen(needle);
    // n <= length is tested first because length - n is unsigned: with a length of 3 and the 18
    // characters of kExtensionsMarker it would wrap, and memcmp would read past the text.
    for (uint32_t i = 0; n <= length && i <= length - n; ++i)
        if (memcmp(text + i, needle, n) == 0)
            return static_cast<long>(i);
    return -1;
}

// The offer with and without batch-execute, written once from the table.
struct Offers {
    char all[sizeof kExtensionsMarker + kExtensionsTextSize] = {};
    char withoutBatches[sizeof kExtensionsMarker + kExtensionsTextSize] = {};

    Offers() {
        Write(all, sizeof all, true);
        Write(withoutBatches, sizeof withoutBatches, false);
    }

    static void Write(char* out, size_t size, bool batchExecute) {
        size_t used = static_cast<size_t>(snprintf(out, size, "%s", kExtensionsMarker));
        for (const ExtensionRow& row : kExtensionTable) {
            if (!batchExecute && row.member == &Extensions::batchExecute)
                continue;
            // snprintf returns the length it wanted to write, so after a cut used can exceed size;
            // stopping here keeps size - used from wrapping.
            if (used >= size)
                break;
            int n = snprintf(out + used, size - used, " %s/%u", row.name, static_cast<unsigned>(row.version));
            if (n > 0)
                used += static_cast<size_t>(n);
        }
    }
};

}  // namespace

bool Extensions::Any() const {
    for (const ExtensionRow& row : kExtensionTable)
        if (this->*row.member != 0)
            return true;
    return false;
}

const char* OfferedExtensionsText(bool batchExecute) {
    // Built once, on the first call; the pointers handed out stay valid afterwards.
    static const Offers offers;
    return batchExecute ? offers.all : offers.withoutBatches;
}

uint32_t ReadServerVersion(const char* text, uint32_t length, Extensions& named, char (*key)[kCancelKeyDigits + 1]) {
    // Both results are reset first, so the early returns below leave no extension in use and an
    // empty key.
    named = Extensions();
    if (key)
        (*key)[0] = '\0';
    // Whatever the order of the lines, no part of a key line is shown.
    long stray = Find(text, length, kCancelKeyMarker);
    long at = Find(text, length, kExtensionsMarker);
    if (stray >= 0 && (at < 0 || stray < at))
        return static_cast<uint32_t>(stray);
    if (at < 0)
        return length;
    // sizeof counts the marker's NUL, hence the - 1: p lands just after the colon.
    const char* p = text + at + sizeof kExtensionsMarker - 1;
    const char* end = text + length;
    // The lines after the list carry values, not names.
    const char* lineEnd = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* rest = lineEnd ? lineEnd : end;
    end = rest;
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        const char* word = p;
        while (p < end && *p != ' ')
            ++p;
        const char* slash = static_cast<const char*>(memchr(word, '/', static_cast<size_t>(p - word)));
        // Skips a word without a slash, without a name or without digits. After trailing blanks
        // the word is empty, and the search over zero bytes gives null.
        if (!slash || slash == word || slash + 1 == p)
            continue;
        unsigned long version = 0;
        bool digits = true;
        for (const char* d = slash + 1; d < p; ++d) {
            // The bound is checked before another digit is taken in, so version never exceeds
            // 655359 and cannot overflow.
            if (*d < '0' || *d > '9' || version > 65535) {
                digits = false;
                break;
            }
            version = version * 10 + static_cast<unsigned long>(*d - '0');
        }
        if (!digits || version == 0)
            continue;
        size_t nameLength = static_cast<size_t>(slash - word);
        for (const ExtensionRow& row : kExtensionTable) {
            if (nameLength == strlen(row.name) && memcmp(word, row.name, nameLength) == 0) {
                // The lower version is at most row.version, so the cast loses nothing: an offered
                // 3 against a table version of 1 gives 1.
                named.*row.member = static_cast<uint16_t>(version < row.version ? version : row.version);
                break;
            }
        }
    }
    // The key line: the marker, exactly the digits, then a line feed or the end.
    const char* textEnd = text + length;
    // rest still points at the line feed ending the list, because kCancelKeyMarker begins with
    // that line feed; starting one byte later would miss the key line.
    uint32_t restLength = static_cast<uint32_t>(textEnd - rest);
    long keyAt = Find(rest, restLength, kCancelKeyMarker);
    const char* digits = keyAt < 0 ? nullptr : rest + keyAt + sizeof kCancelKeyMarker - 1;
    // The byte after the digits is read only when the text goes on beyond them.
    bool keyFound = digits && static_cast<uint32_t>(textEnd - digits) >= kCancelKeyDigits &&
                    (textEnd - digits == kCancelKeyDigits || digits[kCancelKeyDigits] == '\n');
    for (uint32_t i = 0; keyFound && i < kCancelKeyDigits; ++i)
        keyFound = LowerHex(digits[i]);
    if (keyFound && key) {
        memcpy(*key, digits, kCancelKeyDigits);
        (*key)[kCancelKeyDigits] = '\0';
    }
    if (!keyFound || !key)
        named.cancel = 0;
    return static_cast<uint32_t>(at);
}

// Masks up to the line feed whatever the bytes are, so a malformed key is covered too. The length
// of the text stays the same.
void MaskCancelKey(char* bytes, uint32_t length) {
    long at = Find(bytes, length, kCancelKeyMarker);
    if (at < 0)
        return;
    for (uint32_t i = static_cast<uint32_t>(at) + sizeof kCancelKeyMarker - 1; i < length && bytes[i] != '\n'; ++i)
        bytes[i] = '*';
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
    // used doubles as the test for the separating space: it is 0 only before the first entry.
    auto add = [&](const char* name, uint16_t version) {
        if (!version || used >= size)
            return;
        int n = snprintf(out + used, size - used, "%s%s/%u", used ? " " : "", name, static_cast<unsigned>(version));
        if (n > 0)
            used += static_cast<size_t>(n);
    };
    for (const ExtensionRow& row : kExtensionTable)
        add(row.name, e.*row.member);
}

}  // namespace vordo
