// Every multi-byte number on the wire is little-endian, whatever the host's
// order: the loads and stores here assemble and take apart the bytes one by
// one, and reals travel as the bytes of their bit pattern. Dependency-free,
// so that the protocol, the typed values and vordad share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vordo {

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t LoadU64(const uint8_t* p) {
    return static_cast<uint64_t>(LoadU32(p)) | static_cast<uint64_t>(LoadU32(p + 4)) << 32;
}

inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v) {
    StoreU32(p, static_cast<uint32_t>(v));
    StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}

// IEEE single and double: the bit pattern moves through an integer of its
// size, whose bytes are then placed explicitly.
inline float LoadF32(const uint8_t* p) {
    uint32_t bits = LoadU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline double LoadF64(const uint8_t* p) {
    uint64_t bits = LoadU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline void StoreF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    StoreU32(p, bits);
}
inline void StoreF64(uint8_t* p, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    StoreU64(p, bits);
}

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "reals travel as IEEE single and double");

// A fixed-size value taken from a column's data bytes without reading past
// them: missing bytes read as 0.
template <size_t N>
struct PaddedBytes {
    PaddedBytes(const uint8_t* data, uint32_t count) {
        // The whole value, the common case, as one copy of a known size.
        if (count >= N)
            std::memcpy(bytes, data, N);
        else if (count > 0)
            std::memcpy(bytes, data, count);
    }
    uint8_t bytes[N] = {};
};

}  // namespace vordo
