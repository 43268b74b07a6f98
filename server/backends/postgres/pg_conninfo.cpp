#include "backends/postgres/pg_conninfo.h"

#include <cctype>
#include <cstring>

namespace vordad {

namespace {

constexpr char kMask[] = "*****";

bool StartsWithNoCase(const std::string& s, size_t at, const char* word) {
    size_t n = strlen(word);
    if (at + n > s.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower(static_cast<unsigned char>(s[at + i])) != word[i])
            return false;
    return true;
}

// The end of a key=value value starting at i: a quoted value with
// backslash escapes, or up to the next blank.
size_t ValueEnd(const std::string& s, size_t i) {
    if (i < s.size() && s[i] == '\'') {
        for (++i; i < s.size(); ++i) {
            if (s[i] == '\\')
                ++i;
            else if (s[i] == '\'')
                return i + 1;
        }
        return s.size();
    }
    while (i < s.size() && !isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

std::string MaskUri(const std::string& s) {
    std::string out = s;
    size_t scheme = out.find("://");
    size_t authorityEnd = out.find_first_of("/?", scheme + 3);
    size_t at = out.rfind('@', authorityEnd == std::string::npos ? out.size() : authorityEnd);
    if (at != std::string::npos && at > scheme) {
        size_t colon = out.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at)
            out.replace(colon + 1, at - colon - 1, kMask);
    }
    // password=... among the query parameters.
    size_t query = out.find('?');
    for (size_t i = query; i != std::string::npos && i < out.size(); i = out.find('&', i + 1)) {
        if (StartsWithNoCase(out, i + 1, "password=")) {
            size_t start = i + 1 + strlen("password=");
            size_t end = out.find('&', start);
            out.replace(start, (end == std::string::npos ? out.size() : end) - start, kMask);
        }
    }
    return out;
}

}  // namespace

std::string MaskConninfo(const std::string& s) {
    if (StartsWithNoCase(s, 0, "postgresql://") || StartsWithNoCase(s, 0, "postgres://"))
        return MaskUri(s);
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (isspace(static_cast<unsigned char>(s[i]))) {
            out += s[i++];
            continue;
        }
        size_t eq = i;
        while (eq < s.size() && s[eq] != '=' && !isspace(static_cast<unsigned char>(s[eq])))
            ++eq;
        size_t valueStart = eq;
        while (valueStart < s.size() && (isspace(static_cast<unsigned char>(s[valueStart])) || s[valueStart] == '='))
            ++valueStart;
        size_t end = ValueEnd(s, valueStart);
        std::string key = s.substr(i, eq - i);
        for (char& c : key)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        out.append(s, i, valueStart - i);
        if (key == "password")
            out += kMask;
        else
            out.append(s, valueStart, end - valueStart);
        i = end;
    }
    return out;
}

}  // namespace vordad
