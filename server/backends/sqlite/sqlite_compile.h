// One SQL statement's text compiled by SQLite.
#pragma once

#include <sqlite3.h>

#include <string>

#include "errors/error_record.h"

namespace vordad {

// A text holding no statement or more than one is refused: a statement
// request runs exactly one.
// Bar-quoted names (backends/bar_names.h) are compiled as SQLite's "names".
sqlite3_stmt* CompileStatement(sqlite3* db, const std::string& sql, ServerError& error);

// The text with its bar-quoted names as double-quoted ones, by SQLite's
// rules for literals ('...'), quoted names ("...", `...`, [...]) and
// comments (--, /* */).
std::string TranslateBarNames(const std::string& sql);

}  // namespace vordad
