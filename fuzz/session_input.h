// The shape of a session fuzz input: request after request, each one
// selector byte (the message, modulo the catalogue), a u16 length and that
// many element bytes. Shared by the target and the seeds it starts from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/message.h"

namespace vfuzz {

struct Request {
    uint16_t code;
    const uint8_t* elements;
    uint32_t length;
};

// The next request of the input at *offset; false at its end.
inline bool NextRequest(const uint8_t* data, size_t size, size_t* offset, Request& request) {
    if (*offset + 3 > size)
        return false;
    const uint8_t* at = data + *offset;
    size_t count = 0;
    const vordo::MessageLayout* layouts = vordo::MessageLayouts(count);
    request.code = layouts[at[0] % count].code;
    uint32_t length = uint32_t(at[1]) | uint32_t(at[2]) << 8;
    if (length > size - *offset - 3)
        length = static_cast<uint32_t>(size - *offset - 3);
    request.elements = at + 3;
    request.length = length;
    *offset += 3 + length;
    return true;
}

// The selector that names code.
inline uint8_t SelectorOf(uint16_t code) {
    size_t count = 0;
    const vordo::MessageLayout* layouts = vordo::MessageLayouts(count);
    for (size_t i = 0; i < count; ++i)
        if (layouts[i].code == code)
            return static_cast<uint8_t>(i);
    return 0;
}

}  // namespace vfuzz
