/*
 * Keeps one item's value as an owned copy; Set and SetText free the former value before they
 * allocate the next, so the source must not lie in the holder itself.
 */
#include "info/info_result.h"

#include <cstring>

#include "base/memory.h"

namespace vordo {

bool InfoResult::Set(const void* bytes, uint32_t length) {
    Clear();
    unsigned char* copy = static_cast<unsigned char*>(AllocateMemory(length));
    if (!copy)
        return false;
    if (length)
        memcpy(copy, bytes, length);
    bytes_ = copy;
    length_ = length;
    return true;
}

bool InfoResult::SetText(const char* text, uint32_t length) {
    Clear();
    char* copy = static_cast<char*>(AllocateMemory(length + 1u));
    if (!copy)
        return false;
    if (length)
        memcpy(copy, text, length);
    copy[length] = '\0';
    bytes_ = reinterpret_cast<unsigned char*>(copy);
    // An empty text still counts 1, for its NUL, so CopyText can subtract 1.
    length_ = length + 1u;
    return true;
}

void InfoResult::Clear() {
    FreeMemory(bytes_);
    bytes_ = nullptr;
    length_ = 0;
}

}  // namespace vordo
