// Bytes written as hex text, for exact-byte expectations and messages.
#pragma once

#include <string>

namespace vtest {

// Bytes from a hex text such as "0E 00 00 00"; anything but hex digits
// (spaces, line breaks) is skipped.
std::string FromHex(const std::string& text);
// The bytes as hex text, "0E 00 00 00", so that a failure shows which byte
// differs.
std::string ToHex(const std::string& bytes);

}  // namespace vtest
