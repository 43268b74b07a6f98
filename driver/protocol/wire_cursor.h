// Bounded little-endian cursors over a frame. A read past the end fails
// instead of touching memory outside the frame; a write past the end is
// dropped and remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vordo {

// Reads forward through memory it does not own, which must outlive the cursor. The typed reads go
// through Take, so the bounds check sits in one place; a failed read neither moves the position
// nor changes the output.
class ReadCursor {
public:
    ReadCursor(const uint8_t* begin, size_t size) : pos_(begin), end_(begin + size) {}

    size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
    const uint8_t* Position() const { return pos_; }

    // Hands out the next n bytes and steps past them; false when fewer remain.
    bool Take(size_t n, const uint8_t*& bytes) {
        // Comparing counts avoids forming pos_ + n, which could point outside the buffer for a
        // large n.
        if (n > Remaining())
            return false;
        bytes = pos_;
        pos_ += n;
        return true;
    }
    bool U8(uint8_t& v) {
        const uint8_t* p;
        if (!Take(1, p))
            return false;
        v = p[0];
        return true;
    }
    bool U16(uint16_t& v) {
        const uint8_t* p;
        if (!Take(2, p))
            return false;
        // The low byte comes first: 34 12 reads as 0x1234.
        v = static_cast<uint16_t>(p[0] | p[1] << 8);
        return true;
    }
    bool U32(uint32_t& v) {
        const uint8_t* p;
        if (!Take(4, p))
            return false;
        // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        return true;
    }

private:
    const uint8_t* pos_;
    const uint8_t* end_;
};

// An oversized write is dropped whole, yet a smaller one after it may still fit and land. The
// overflow flag is never cleared, so one check after the last write, as in CQMessage::Encode,
// covers the entire frame.
class WriteCursor {
public:
    WriteCursor(uint8_t* begin, size_t size) : pos_(begin), end_(begin + size) {}

    size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
    uint8_t* Position() const { return pos_; }
    bool Overflowed() const { return overflowed_; }

    void Bytes(const void* data, size_t n) {
        if (n > Remaining()) {
            overflowed_ = true;
            return;
        }
        // With n of 0 data may be null, which memcpy does not allow.
        if (n)
            memcpy(pos_, data, n);
        pos_ += n;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v) {
        // Shifts fix the byte order whatever the host uses: 0x1234 is written as 34 12.
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
    }
    void U32(uint32_t v) {
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        Bytes(b, 4);
    }

private:
    uint8_t* pos_;
    uint8_t* end_;
    bool overflowed_ = false;
};

// No bounds check in these four helpers: the caller must provide two or four bytes at p.
inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace vordo
