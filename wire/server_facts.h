// The facts vordad reports of its database (server-facts extension,
// docs/extensions.md): information items by number, each with its type and
// value, in the bytes of the serverFacts element. Both ends read and write
// them here.
#pragma once

#include <cstdint>

#include "base/memory.h"

namespace vordo {

enum class FactType : uint8_t {
    Int16 = 1,  // then a u16
    Int32 = 2,  // then a u32
    Text = 3,   // then a u16 byte count and the bytes
};

struct FactView {
    uint16_t item = 0;
    FactType type = FactType::Int16;
    uint32_t number = 0;         // Int16 and Int32
    const char* text = nullptr;  // Text: not NUL-terminated
    uint16_t length = 0;
};

// The bytes of one fact at out (when not null); returns their count.
uint32_t PutFact(uint8_t* out, const FactView& fact);

// The fact at offset of the bytes into fact, and offset past it; false at
// the end or on a fact that is cut off or of an unknown type.
bool ReadFact(const uint8_t* bytes, uint32_t length, uint32_t& offset, FactView& fact);

// The words ODBC reserves (the driver manager's list), comma-separated:
// SQL_KEYWORDS names only the data source's others.
const char* OdbcKeywords();

// A connection's copy of the list, asked for once and kept while it is
// connected.
class ServerFactList {
public:
    ServerFactList() = default;
    ~ServerFactList() { Clear(); }
    ServerFactList(const ServerFactList&) = delete;
    ServerFactList& operator=(const ServerFactList&) = delete;

    // Keeps a copy of a well-formed list (false with nothing kept when it
    // is malformed or memory runs out); loaded either way.
    bool Take(const char* bytes, uint32_t length);
    bool Loaded() const { return loaded_; }
    void MarkLoaded() { loaded_ = true; }
    // The last fact of the item, if the list holds one.
    bool Find(uint16_t item, FactView& fact) const;
    void Clear();

private:
    uint8_t* bytes_ = nullptr;
    uint32_t length_ = 0;
    bool loaded_ = false;
};

}  // namespace vordo
