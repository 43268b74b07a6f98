#include "wire/extensions.h"

#include <cstdio>
#include <cstring>

namespace vordo {

namespace {

constexpr char kBlockFetchName[] = "block-fetch";
constexpr char kLongTextName[] = "long-text";
constexpr char kBatchExecuteName[] = "batch-execute";
constexpr char kFirstBlockName[] = "first-block";
constexpr char kNativeSqlName[] = "native-sql";
constexpr char kCancelName[] = "cancel";
constexpr char kQueryTimeoutName[] = "query-timeout";
constexpr char kCatalogsName[] = "catalogs";
constexpr char kServerFactsName[] = "server-facts";
constexpr char kDescribeParamName[] = "describe-param";
constexpr char kWideTypesName[] = "wide-types";

bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Where needle starts in the first length bytes of text, or -1.
long Find(const char* text, uint32_t length, const char* needle) {
    size_t n = strlen(needle);
    for (uint32_t i = 0; n <= length && i <= length - n; ++i)
        if (memcmp(text + i, needle, n) == 0)
            return static_cast<long>(i);
    return -1;
}

}  // namespace

const char* OfferedExtensionsText(bool batchExecute) {
    return batchExecute ? "\nvordo-extensions: block-fetch/1 long-text/1 batch-execute/1 first-block/1 native-sql/1"
                          " cancel/1 query-timeout/1 catalogs/1 server-facts/1 describe-param/1 wide-types/1"
                        : "\nvordo-extensions: block-fetch/1 long-text/1 first-block/1 native-sql/1 cancel/1"
                          " query-timeout/1 catalogs/1 server-facts/1 describe-param/1 wide-types/1";
}

uint32_t ReadServerVersion(const char* text, uint32_t length, Extensions& named, char (*key)[kCancelKeyDigits + 1]) {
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
        if (!slash || slash == word || slash + 1 == p)
            continue;
        unsigned long version = 0;
        bool digits = true;
        for (const char* d = slash + 1; d < p; ++d) {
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
        if (is(kBlockFetchName))
            named.blockFetch = static_cast<uint16_t>(version < kBlockFetchVersion ? version : kBlockFetchVersion);
        else if (is(kLongTextName))
            named.longText = static_cast<uint16_t>(version < kLongTextVersion ? version : kLongTextVersion);
        else if (is(kBatchExecuteName))
            named.batchExecute = static_cast<uint16_t>(version < kBatchExecuteVersion ? version : kBatchExecuteVersion);
        else if (is(kFirstBlockName))
            named.firstBlock = static_cast<uint16_t>(version < kFirstBlockVersion ? version : kFirstBlockVersion);
        else if (is(kNativeSqlName))
            named.nativeSql = static_cast<uint16_t>(version < kNativeSqlVersion ? version : kNativeSqlVersion);
        else if (is(kCancelName))
            named.cancel = static_cast<uint16_t>(version < kCancelVersion ? version : kCancelVersion);
        else if (is(kQueryTimeoutName))
            named.queryTimeout = static_cast<uint16_t>(version < kQueryTimeoutVersion ? version : kQueryTimeoutVersion);
        else if (is(kCatalogsName))
            named.catalogs = static_cast<uint16_t>(version < kCatalogsVersion ? version : kCatalogsVersion);
        else if (is(kServerFactsName))
            named.serverFacts = static_cast<uint16_t>(version < kServerFactsVersion ? version : kServerFactsVersion);
        else if (is(kDescribeParamName))
            named.describeParam =
                static_cast<uint16_t>(version < kDescribeParamVersion ? version : kDescribeParamVersion);
        else if (is(kWideTypesName))
            named.wideTypes = static_cast<uint16_t>(version < kWideTypesVersion ? version : kWideTypesVersion);
    }
    // The key line: the marker, exactly the digits, then a line feed or the end.
    const char* textEnd = text + length;
    uint32_t restLength = static_cast<uint32_t>(textEnd - rest);
    long keyAt = Find(rest, restLength, kCancelKeyMarker);
    const char* digits = keyAt < 0 ? nullptr : rest + keyAt + sizeof kCancelKeyMarker - 1;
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
    auto add = [&](const char* name, uint16_t version) {
        if (!version || used >= size)
            return;
        int n = snprintf(out + used, size - used, "%s%s/%u", used ? " " : "", name, static_cast<unsigned>(version));
        if (n > 0)
            used += static_cast<size_t>(n);
    };
    add(kBlockFetchName, e.blockFetch);
    add(kLongTextName, e.longText);
    add(kBatchExecuteName, e.batchExecute);
    add(kFirstBlockName, e.firstBlock);
    add(kNativeSqlName, e.nativeSql);
    add(kCancelName, e.cancel);
    add(kQueryTimeoutName, e.queryTimeout);
    add(kCatalogsName, e.catalogs);
    add(kServerFactsName, e.serverFacts);
    add(kDescribeParamName, e.describeParam);
    add(kWideTypesName, e.wideTypes);
}

}  // namespace vordo
