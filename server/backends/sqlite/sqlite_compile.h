// One SQL statement's text compiled by SQLite.
#pragma once

#include <sqlite3.h>

#include <string>

#include "errors/error_record.h"

namespace vordad {

// A text holding no statement or more than one is refused: a statement
// request runs exactly one.
sqlite3_stmt* CompileStatement(sqlite3* db, const std::string& sql, ServerError& error);

}  // namespace vordad
