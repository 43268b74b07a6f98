// The fixed handshake before the first request of every connection to the
// server: 80 bytes, answered by an i16 that is 0 when the server accepts.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vordo {

constexpr size_t kLoginBlockSize = 80;

// "L", 0x07, then the client platform and its character set.
inline void BuildLoginBlock(char block[kLoginBlockSize]) {
    memset(block, 0, kLoginBlockSize);
    snprintf(block, kLoginBlockSize, "L%c %s %s", 7, "WIN32", "iso8859-1");
}

}  // namespace vordo
