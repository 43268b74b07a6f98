#include "setup/data_source_writer.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <odbcinst.h>
#include <sqlext.h>

#include "platform/message_box.h"

namespace vordo {

namespace {

constexpr const char* kOdbcIni = "odbc.ini";

// A line break in a name or value would let it write keys of its own
// (a Driver= line names the library that is loaded).
bool Printable(const char* text) {
    // Unsigned bytes keep characters from 0x80 upwards from comparing as negative and being
    // refused. A tab is refused too.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

// The section's keys as they are before the installer rewrites the section.
struct KeptKeys {
    static constexpr int kMax = 32;
    char keys[kMax][64];
    char values[kMax][kServerValueSize];  // room for a Server list
    int count = 0;

    void Read(const char* section) {
        char list[kMax * 64 + 1];
        int n = SQLGetPrivateProfileString(section, nullptr, "", list, sizeof list, kOdbcIni);
        if (n <= 0)
            return;
        list[sizeof list - 1] = '\0';
        for (const char* key = list; *key && key < list + n && count < kMax; key += strlen(key) + 1) {
            if (strcasecmp(key, "Driver") == 0 || strlen(key) >= sizeof keys[0])
                continue;
            memcpy(keys[count], key, strlen(key) + 1);  // shorter than the slot, checked above
            SQLGetPrivateProfileString(section, key, "", values[count], kServerValueSize, kOdbcIni);
            values[count][kServerValueSize - 1] = '\0';
            ++count;
        }
    }

    void Write(const char* section) const {
        for (int i = 0; i < count; ++i)
            SQLWritePrivateProfileString(section, keys[i], values[i], kOdbcIni);
    }
};

// Always returns false, so a caller can return its result directly. Without an owner nothing is
// shown.
bool Refuse(void* owner, const char* reason, const char* name) {
    if (owner) {
        char message[400];
        snprintf(message, sizeof message, "The data source \"%s\" %s.", Printable(name) ? name : "?", reason);
        ShowMessageBox("VORDODBC Setup", message);
    }
    return false;
}

}  // namespace

bool WriteDataSource(void* owner, SetupRecord& record) {
    const char* name = record.Value(ATTR_DSN);
    if (record.newDataSource && !*name)
        return false;
    // The installer takes no longer section name; say so instead of failing
    // without a word.
    if (strlen(name) > SQL_MAX_DSN_LENGTH)
        return Refuse(owner, "was not written: its name is longer than 32 characters", name);
    for (int a = 0; a < ATTR_COUNT; ++a)
        if (!Printable(record.attributes[a].value))
            return Refuse(owner, "was not written: a value holds a control character", name);

    if (strlen(record.Value(ATTR_SERVER)) > kMaxServerList)
        return Refuse(owner, "was not written: its Server list is longer than 512 characters", name);

    KeptKeys kept;
    kept.Read(record.previousName[0] ? record.previousName : name);
    if (!SQLWriteDSNToIni(name, record.driver))
        return Refuse(owner, "could not be registered", name);
    kept.Write(name);

    for (int a = ATTR_DESCRIPTION; a < ATTR_COUNT; ++a) {
        SetupAttribute attribute = static_cast<SetupAttribute>(a);
        bool dialogField = attribute < ATTR_ENCRYPT;
        if ((!owner || !dialogField) && !record.Given(attribute))
            continue;
        const char* value = record.Value(attribute);
        // A data source without the key tries its list in order: no empty
        // key is added for it.
        if (attribute == ATTR_SERVER_ORDER && !*value)
            continue;
        if (attribute == ATTR_PASSWORD)
            value = strcasecmp(value, "Yes") == 0 ? "Yes" : "No";
        SQLWritePrivateProfileString(name, AttributeKey(attribute), value, kOdbcIni);
    }

    if (record.Given(ATTR_DSN) && record.previousName[0] && strcasecmp(name, record.previousName) != 0)
        SQLRemoveDSNFromIni(record.previousName);
    return true;
}

}  // namespace vordo
