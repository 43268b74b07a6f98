/*
 * Reads settings from INI files, opening and scanning them anew for each lookup. Both public
 * functions go through LookUpAll, which stops at the first file holding the key; a file that
 * cannot be opened counts as one without it. Section and key names match regardless of case, and
 * the first match in a file wins. A key with an empty value still counts as found, so the default
 * is not used.
 */
#include "core/profile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

namespace vordo {

namespace {

// Cuts the end in place and returns a pointer into the same buffer, so the result lasts only until
// the next line is read.
char* Trim(char* s) {
    while (*s == ' ' || *s == '\t')
        ++s;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n'))
        s[--n] = '\0';
    return s;
}

// Looks the key up in one INI file; true and the value copied when found.
bool LookUp(const char* path, const char* section, const char* key, char* out, size_t size) {
    FILE* f = fopen(path, "re");
    if (!f)
        return false;
    char line[1024];
    bool inSection = false;
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) {
        char* s = Trim(line);
        if (*s == '\0' || *s == ';' || *s == '#')
            continue;
        if (*s == '[') {
            char* end = strchr(s, ']');
            if (end) {
                *end = '\0';
                // Set again at each header, so a section split into several blocks is searched in
                // all of them.
                inSection = strcasecmp(Trim(s + 1), section) == 0;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Only the first '=' splits the line: "a = b=c" gives the value "b=c". A trailing ';'
        // comment stays part of the value.
        char* eq = strchr(s, '=');
        if (!eq)
            continue;
        *eq = '\0';
        if (strcasecmp(Trim(s), key) != 0)
            continue;
        snprintf(out, size, "%s", Trim(eq + 1));
        found = true;
    }
    fclose(f);
    return found;
}

bool LookUpAll(const char* section, const char* key, char* out, size_t size) {
    const char* env = getenv(kProfileEnvironmentVariable);
    if (env && *env && LookUp(env, section, key, out, size))
        return true;
    const char* home = getenv("HOME");
    // An unset or empty HOME falls back to the user's passwd entry; if that fails too, the user
    // file is skipped.
    if (!home || !*home) {
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home && *home) {
        char path[1024];
        snprintf(path, sizeof path, "%s/%s", home, kProfileUserFile);
        if (LookUp(path, section, key, out, size))
            return true;
    }
    return LookUp(kProfileSystemFile, section, key, out, size);
}

}  // namespace

size_t ProfileString(const char* section, const char* key, const char* defaultValue, char* out, size_t size) {
    if (!out || size == 0)
        return 0;
    if (!LookUpAll(section, key, out, size))
        snprintf(out, size, "%s", defaultValue ? defaultValue : "");
    return strlen(out);
}

long ProfileInt(const char* section, const char* key, long defaultValue) {
    char value[64];
    if (!LookUpAll(section, key, value, sizeof value))
        return defaultValue;
    // A value that is present but does not start with a number gives 0, not the default; "12abc"
    // gives 12.
    return strtol(value, nullptr, 10);
}

}  // namespace vordo
