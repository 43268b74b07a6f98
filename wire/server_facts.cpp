/*
 * Packs typed facts into a byte list, unpacks them, and keeps one connection's checked copy. A
 * fact is a three-byte head, a u16 item and a type byte, then a value sized by the type. Take
 * walks the whole list with ReadFact before it copies anything, and Find walks the kept copy with
 * ReadFact again, so both agree on where each fact ends.
 */
#include "wire/server_facts.h"

#include <cstring>

#include <sqlext.h>

#include "wire/little_endian.h"

namespace vordo {

const char* OdbcKeywords() { return SQL_ODBC_KEYWORDS; }

// The size is worked out before anything is written, so a null out serves to measure the room
// needed. A Text of 3 bytes takes 3 + 2 + 3 = 8.
uint32_t PutFact(uint8_t* out, const FactView& fact) {
    uint32_t size = 3;
    switch (fact.type) {
    case FactType::Int16: size += 2; break;
    case FactType::Int32: size += 4; break;
    case FactType::Text: size += 2u + fact.length; break;
    }
    if (!out)
        return size;
    StoreU16(out, fact.item);
    out[2] = static_cast<uint8_t>(fact.type);
    switch (fact.type) {
    case FactType::Int16: StoreU16(out + 3, static_cast<uint16_t>(fact.number)); break;
    case FactType::Int32: StoreU32(out + 3, fact.number); break;
    case FactType::Text:
        StoreU16(out + 3, fact.length);
        if (fact.length)
            memcpy(out + 5, fact.text, fact.length);
        break;
    }
    return size;
}

bool ReadFact(const uint8_t* bytes, uint32_t length, uint32_t& offset, FactView& fact) {
    // Testing offset first keeps the unsigned subtraction from wrapping.
    if (offset > length || length - offset < 3)
        return false;
    const uint8_t* p = bytes + offset;
    uint32_t left = length - offset - 3;
    fact = FactView();
    fact.item = LoadU16(p);
    fact.type = static_cast<FactType>(p[2]);
    uint32_t size = 0;
    switch (fact.type) {
    case FactType::Int16:
        if (left < 2)
            return false;
        fact.number = LoadU16(p + 3);
        size = 2;
        break;
    case FactType::Int32:
        if (left < 4)
            return false;
        fact.number = LoadU32(p + 3);
        size = 4;
        break;
    case FactType::Text:
        // The length prefix is read only once its two bytes are known to be there.
        if (left < 2 || left - 2 < LoadU16(p + 3))
            return false;
        fact.length = LoadU16(p + 3);
        // Points into the caller's bytes, so the view lasts only as long as they do.
        fact.text = reinterpret_cast<const char*>(p + 5);
        size = 2u + fact.length;
        break;
    default: return false;
    }
    // The offset moves only on success; Take relies on this to see where reading stopped.
    offset += 3 + size;
    return true;
}

bool ServerFactList::Take(const char* bytes, uint32_t length) {
    Clear();
    loaded_ = true;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    uint32_t offset = 0;
    FactView fact;
    while (ReadFact(b, length, offset, fact)) {
    }
    // Stopping short of the end means a fact was cut off or of unknown type.
    if (offset != length)
        return false;
    if (length == 0)
        return true;
    bytes_ = static_cast<uint8_t*>(AllocateMemory(length));
    if (!bytes_)
        return false;
    memcpy(bytes_, bytes, length);
    length_ = length;
    return true;
}

bool ServerFactList::Find(uint16_t item, FactView& fact) const {
    bool found = false;
    uint32_t offset = 0;
    FactView f;
    while (bytes_ && ReadFact(bytes_, length_, offset, f))
        if (f.item == item) {
            fact = f;
            found = true;
        }
    return found;
}

void ServerFactList::Clear() {
    FreeMemory(bytes_);
    bytes_ = nullptr;
    length_ = 0;
    loaded_ = false;
}

}  // namespace vordo
