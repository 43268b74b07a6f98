// The result holder of SQLGetInfo: the value of one item as bytes on the
// heap, with its length (for a text, the NUL included).
#pragma once

#include <cstdint>

namespace vordo {

class InfoResult {
public:
    InfoResult() = default;
    ~InfoResult() { Clear(); }
    InfoResult(const InfoResult&) = delete;
    InfoResult& operator=(const InfoResult&) = delete;

    // Replaces the held bytes; false when memory runs out (the holder is
    // then empty).
    bool Set(const void* bytes, uint32_t length);
    // Holds length characters of text and a NUL.
    bool SetText(const char* text, uint32_t length);
    void Clear();

    const unsigned char* Bytes() const { return bytes_; }
    uint32_t Length() const { return length_; }

private:
    unsigned char* bytes_ = nullptr;
    uint32_t length_ = 0;
};

}  // namespace vordo
