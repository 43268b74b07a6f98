// PostgreSQL's SQLSTATEs and messages as ODBC 2 diagnostic records.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "errors/error_record.h"

namespace vordad {

// The ODBC 2 SQLSTATE of a PostgreSQL SQLSTATE (five characters).
ServerState PgState(const char* pgState);

// libpq's message on one line (it breaks a connection failure's in
// several), for a log line or a record built on it.
std::string OneLine(const std::string& text);

// The record of a failed result, or of the connection's last failure when
// result is null. The text is PostgreSQL's primary message with its detail;
// the native code is 0 (PostgreSQL numbers nothing).
ServerError PgError(const PGconn* conn, const PGresult* result, const char* file, int line);

}  // namespace vordad

#define VORDAD_PG_ERROR(conn, result) ::vordad::PgError(conn, result, __FILE_NAME__, __LINE__)
