// Running client programs (isql, python) from system tests.
#pragma once

#include <string>
#include <utility>

namespace vtest {

// A sanitizer build of the driver loads into a program only after the
// sanitizer runtime this test links is preloaded; the program's own leaks
// are not ours. Empty in a normal build.
std::string SanitizerPrefix();

// Runs a shell command (with the process's ODBC configuration); its exit
// code and its output (stdout, and stderr when the command redirects it).
std::pair<int, std::string> RunCommand(const std::string& command);

}  // namespace vtest
