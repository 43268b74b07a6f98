// Bounded little-endian cursors over a frame. A read past the end fails
// instead of touching memory outside the frame; a write past the end is
// dropped and remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wire/little_endian.h"

namespace vordo {

class ReadCursor {
public:
    ReadCursor(const uint8_t* begin, size_t size) : pos_(begin), end_(begin + size) {}

    size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
    const uint8_t* Position() const { return pos_; }

    // Hands out the next n bytes and steps past them; false when fewer remain.
    bool Take(size_t n, const uint8_t*& bytes) {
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
        v = LoadU16(p);
        return true;
    }
    bool U32(uint32_t& v) {
        const uint8_t* p;
        if (!Take(4, p))
            return false;
        v = LoadU32(p);
        return true;
    }

private:
    const uint8_t* pos_;
    const uint8_t* end_;
};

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
        if (n)
            memcpy(pos_, data, n);
        pos_ += n;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v) {
        uint8_t b[2];
        StoreU16(b, v);
        Bytes(b, 2);
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreU32(b, v);
        Bytes(b, 4);
    }

private:
    uint8_t* pos_;
    uint8_t* end_;
    bool overflowed_ = false;
};

}  // namespace vordo
