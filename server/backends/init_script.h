// The SQL script of --init, which each engine runs at start-up on a
// database without tables.
#pragma once

#include <string>

#include "errors/error_record.h"

namespace vordad {

// The whole text of the script at path; false with the record when it
// cannot be read (missing, unreadable, a directory, a read error), so that
// a script is run whole or not at all.
bool ReadInitScript(const std::string& path, std::string& text, ServerError& error);

}  // namespace vordad
