// SQLite result codes and messages as ODBC 2 diagnostic records.
#pragma once

#include <sqlite3.h>

#include "errors/error_record.h"

namespace vordad {

// The record of a failure with result code rc (extended codes are taken as
// they are) and engine message text; the native code is the extended code.
ServerError SqliteError(int rc, const char* message, const char* file, int line);

// The failure of the last call on db.
ServerError SqliteError(sqlite3* db, int rc, const char* file, int line);

// The SQLSTATE alone, for tests and logs.
ServerState SqliteState(int rc, const char* message);

}  // namespace vordad

#define VORDAD_SQLITE_ERROR(db, rc) ::vordad::SqliteError(db, rc, __FILE_NAME__, __LINE__)
