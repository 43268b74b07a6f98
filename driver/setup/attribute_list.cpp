/*
 * Fills a SetupRecord from "keyword=value" strings that stand one after another, each with its
 * terminator, up to an empty string. Keywords match without regard to case, and several spellings
 * can lead to one attribute; AttributeKey goes back from an attribute to its single key.
 */
#include "setup/attribute_list.h"

#include <cstring>
#include <strings.h>

namespace vordo {

namespace {

const struct {
    const char* keyword;
    SetupAttribute attribute;
} kKeywords[] = {
    {"DSN", ATTR_DSN},           {"DESC", ATTR_DESCRIPTION},      {"Description", ATTR_DESCRIPTION},
    {"Server", ATTR_SERVER},     {"Service", ATTR_SERVICE},       {"User", ATTR_USER},
    {"Password", ATTR_PASSWORD}, {"Debug", ATTR_DEBUG},           {"ServerOrder", ATTR_SERVER_ORDER},
    {"Encrypt", ATTR_ENCRYPT},   {"TLSCAFile", ATTR_TLS_CA_FILE},
};

// Indexed by SetupAttribute, so the order must follow that enumeration.
const char* const kKeys[ATTR_COUNT] = {"DSN",      "Description", "Server",      "Service", "User",
                                       "Password", "Debug",       "ServerOrder", "Encrypt", "TLSCAFile"};

}  // namespace

const char* AttributeKey(SetupAttribute a) { return a >= 0 && a < ATTR_COUNT ? kKeys[a] : ""; }

void ParseAttributes(const char* list, SetupRecord& record) {
    if (!list)
        return;
    for (const char* entry = list; *entry; entry += strlen(entry) + 1) {
        const char* equals = strchr(entry, '=');
        // An entry without "=" ends the parse and keeps what was read before it, while an unknown
        // keyword is merely skipped.
        if (!equals)
            return;
        size_t keyLength = static_cast<size_t>(equals - entry);
        if (keyLength >= kAttributeValueSize)
            continue;
        for (const auto& k : kKeywords) {
            if (strlen(k.keyword) != keyLength || strncasecmp(entry, k.keyword, keyLength) != 0)
                continue;
            SetupAttributeValue& v = record.attributes[k.attribute];
            v.given = 1;
            // Longer values are cut to leave room for the terminator. A repeated attribute
            // overwrites: DESC=a, then Description=b, leaves "b".
            size_t n = strnlen(equals + 1, static_cast<size_t>(AttributeValueSize(k.attribute)) - 1);
            memcpy(v.value, equals + 1, n);
            v.value[n] = '\0';
            break;
        }
    }
}

}  // namespace vordo
