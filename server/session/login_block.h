// The fixed-size handshake before the message protocol: the client sends
// 80 bytes ("L", 0x07, " WIN32 iso8859-1", zeros), the server answers an
// i16, 0 when it accepts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordad {

constexpr size_t kLoginBlockSize = 80;

enum LoginAnswer : int16_t {
    kLoginAccepted = 0,
    kLoginMalformed = 1,
    kLoginServerBusy = 2,
};

// Well formed: 'L', 0x07, a blank, the client platform, a blank, the
// character set (both printable words), zeros to the end.
bool LoginBlockWellFormed(const uint8_t block[kLoginBlockSize]);

}  // namespace vordad
