// The largest reply the driver accepts, from its profile file: a frame
// announcing more is refused before anything is allocated.
#pragma once

#include <cstdint>

namespace vordo {

// MaxReplyLength of section Config (bytes), read once per process; 64 MiB
// by default.
uint32_t MaxReplyLength();
// The setting as the profile gives it now (for tests).
uint32_t ReadMaxReplyLength();
constexpr uint32_t kDefaultMaxReplyLength = 64u * 1024 * 1024;

}  // namespace vordo
