// The API fuzzer's seeds: the replies a sound server gives to the calls
// the target makes, with and without the extensions.
#pragma once

#include <string>

namespace vfuzz {

bool WriteApiSeeds(const std::string& dir);

}  // namespace vfuzz
