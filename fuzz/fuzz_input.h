// The shape of a fuzz input: one selector byte, then the element bytes of a
// frame. The selector picks the message (modulo the catalogue) and, with
// its top bit, turns the protocol trace on so its formatting is fuzzed too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/trace.h"
#include "wire/message.h"

namespace vfuzz {

struct Input {
    uint16_t code;
    bool trace;
    const uint8_t* elements;
    uint32_t length;
};

inline bool Split(const uint8_t* data, size_t size, Input& input) {
    if (size < 1 || size > 1u << 20)
        return false;
    size_t count = 0;
    const vordo::MessageLayout* layouts = vordo::MessageLayouts(count);
    input.code = layouts[(data[0] & 0x7F) % count].code;
    input.trace = (data[0] & 0x80) != 0;
    input.elements = data + 1;
    input.length = static_cast<uint32_t>(size - 1);
    return true;
}

// The trace goes to /dev/null: its formatting runs, nothing is kept. The
// trace owns the file and closes it when switched off.
inline void TraceOn() { vordo::TraceSetMode("*3", fopen("/dev/null", "w")); }
inline void TraceOff() { vordo::TraceSetMode("", nullptr); }

}  // namespace vfuzz
