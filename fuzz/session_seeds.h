// The session fuzzer's seeds: conversations a client has with vordad.
#pragma once

#include <string>

namespace vfuzz {

// Writes them into dir; false when a file cannot be written.
bool WriteSessionSeeds(const std::string& dir);

}  // namespace vfuzz
