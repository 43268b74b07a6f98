// Taking a fixed-size wire value from a column's data bytes without reading
// past them: missing bytes read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vordo {

template <size_t N>
struct LoadedBytes {
    LoadedBytes(const uint8_t* data, uint32_t count)
    {
        // The whole value, the common case, as one copy of a known size.
        if (count >= N)
            std::memcpy(bytes, data, N);
        else if (count > 0)
            std::memcpy(bytes, data, count);
    }
    uint16_t U16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    uint32_t U32(size_t at) const
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    uint64_t U64(size_t at) const { return uint64_t(U32(at)) | uint64_t(U32(at + 4)) << 32; }

    uint8_t bytes[N] = {};
};

}  // namespace vordo
