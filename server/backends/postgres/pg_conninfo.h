// libpq connection strings in log lines.
#pragma once

#include <string>

namespace vordad {

// The connection string with every password replaced by "*****": the
// password=... setting (quoted or not) and the password of a
// postgresql://user:password@host URI.
std::string MaskConninfo(const std::string& conninfo);

}  // namespace vordad
