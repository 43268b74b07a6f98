// The owned buffer of a text or binary value, kept across loads and grown
// only when a longer value arrives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

class HeldBuffer {
public:
    HeldBuffer() = default;
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
    ~HeldBuffer() { Release(); }

    // At least size bytes, contents undefined; false (and no buffer) when
    // memory runs out.
    bool Reserve(size_t size);
    void Release();
    uint8_t* Data() const { return data_; }

private:
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace vordo
