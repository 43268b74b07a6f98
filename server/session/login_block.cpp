#include "session/login_block.h"

namespace vordad {

namespace {

bool WordChar(uint8_t c) { return c > 0x20 && c < 0x7f; }

// A non-empty word from i on; i ends on the byte after it.
bool Word(const uint8_t* b, size_t& i) {
    size_t start = i;
    while (i < kLoginBlockSize && WordChar(b[i]))
        ++i;
    return i > start;
}

}  // namespace

bool LoginBlockWellFormed(const uint8_t block[kLoginBlockSize]) {
    if (block[0] != 'L' || block[1] != 0x07 || block[2] != ' ')
        return false;
    size_t i = 3;
    if (!Word(block, i) || i >= kLoginBlockSize || block[i] != ' ')
        return false;
    ++i;
    if (!Word(block, i) || i >= kLoginBlockSize)
        return false;
    for (; i < kLoginBlockSize; ++i)
        if (block[i] != 0)
            return false;
    return true;
}

}  // namespace vordad
