// The setup record of one ConfigDSN call: the given attributes of a data
// source and what the request is about.
#pragma once

#include <cstdint>

namespace vordo {

enum SetupAttribute {
    ATTR_DSN,
    ATTR_DESCRIPTION,
    ATTR_SERVER,
    ATTR_SERVICE,
    ATTR_USER,
    ATTR_PASSWORD,
    ATTR_DEBUG,
    // No field in the dialog: written when given, else kept as they were.
    ATTR_ENCRYPT,
    ATTR_TLS_CA_FILE,
    ATTR_COUNT
};

constexpr int kAttributeValueSize = 256;  // 255 characters and the terminator

struct SetupAttributeValue {
    uint32_t given;
    char value[kAttributeValueSize];
};

struct SetupRecord {
    void* parent;
    const char* driver;
    SetupAttributeValue attributes[ATTR_COUNT];
    char previousName[kAttributeValueSize];
    bool newDataSource;
    bool defaultDataSource;

    bool Given(SetupAttribute a) const { return attributes[a].given != 0; }
    char* Value(SetupAttribute a) { return attributes[a].value; }
    const char* Value(SetupAttribute a) const { return attributes[a].value; }
};

// The ODBC.INI key each attribute is written to (ATTR_DSN: the section itself).
const char* AttributeKey(SetupAttribute a);

}  // namespace vordo
