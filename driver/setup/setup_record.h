// The setup record of one ConfigDSN call: the given attributes of a data
// source and what the request is about.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/server_list_size.h"

namespace vordo {

enum SetupAttribute {
    ATTR_DSN,
    ATTR_DESCRIPTION,
    ATTR_SERVER,
    ATTR_SERVICE,
    ATTR_USER,
    ATTR_PASSWORD,
    ATTR_DEBUG,
    ATTR_SERVER_ORDER,
    // No field in the dialog: written when given, else kept as they were.
    ATTR_ENCRYPT,
    ATTR_TLS_CA_FILE,
    ATTR_COUNT
};

constexpr int kAttributeValueSize = 256;  // 255 characters and the terminator
// The Server list is longer; it keeps one character more than a list may
// hold, so that a longer one is refused rather than written cut.
constexpr int kServerValueSize = static_cast<int>(kMaxServerList) + 2;

struct SetupAttributeValue {
    uint32_t given;
    char value[kServerValueSize];
};

// The room of an attribute's value, its terminator included.
inline int AttributeValueSize(int attribute) {
    return attribute == ATTR_SERVER ? kServerValueSize : kAttributeValueSize;
}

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
