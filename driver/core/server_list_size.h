// How long a Server key's list of hosts may be: the connection, the
// dialogs and the setup all hold this many characters.
#pragma once

#include <cstddef>

namespace vordo {

constexpr size_t kMaxServerList = 512;

}  // namespace vordo
