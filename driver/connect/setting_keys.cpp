/*
 * Handles the behaviour settings through one table, kSettingKeys, so that clearing them, reading
 * them from odbc.ini and overriding them from a connection string cover the same keys. Each row
 * finds its buffer inside the given Connection, where the value stays as text. The read has to
 * come before the keywords, or it would overwrite them.
 */
#include "connect/setting_keys.h"

#include <cstddef>
#include <odbcinst.h>

#include "connect/connection.h"
#include "connect/connection_string.h"

namespace vordo {

namespace {

struct SettingField {
    char* text;
    int size;
};

struct SettingKey {
    const char* name;
    const char* fallback;
    SettingField (*field)(Connection&);
};

// The member must be a char array: sizeof then gives the buffer's size, where a pointer would give
// only its own.
#define VORDO_SETTING(key, fallback, member)                                                                   \
    {                                                                                                          \
        key, fallback, [](Connection& c) { return SettingField{c.member, static_cast<int>(sizeof c.member)}; } \
    }

const SettingKey kSettingKeys[] = {
    VORDO_SETTING("ServerOrder", "InOrder", serverOrderSetting),
    VORDO_SETTING("Extensions", "Yes", extensionsSetting),
    VORDO_SETTING("ReadTimeout", "0", readTimeoutSetting),
    VORDO_SETTING("Encrypt", "No", encryptSetting),
    VORDO_SETTING("TLSCAFile", "", tlsCaFile),
};

#undef VORDO_SETTING

}  // namespace

void ForgetSettingKeys(Connection& conn) {
    // Leaves the fields empty rather than at their defaults, so a later read with onlyEmpty fills
    // them all.
    for (const SettingKey& key : kSettingKeys)
        key.field(conn).text[0] = '\0';
}

void ReadSettingKeys(Connection& conn, const char* dsn, bool onlyEmpty) {
    for (const SettingKey& key : kSettingKeys) {
        SettingField f = key.field(conn);
        if (onlyEmpty && f.text[0])
            continue;
        SQLGetPrivateProfileString(dsn, key.name, key.fallback, f.text, f.size, "odbc.ini");
        f.text[f.size - 1] = '\0';
    }
}

void ApplySettingKeywords(Connection& conn, const char* connStr) {
    for (const SettingKey& key : kSettingKeys) {
        SettingField f = key.field(conn);
        // An absent keyword leaves the field as it was.
        GetConnectionValue(connStr, key.name, f.text, static_cast<size_t>(f.size));
    }
}

}  // namespace vordo
