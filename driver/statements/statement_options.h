// Statement options.
#pragma once

#include <sql.h>

namespace vordo {

// Declares the calls that set and read one statement's options by number.
class Statement;

SQLRETURN SetStmtOption(Statement& stmt, SQLUSMALLINT option, SQLULEN value);
SQLRETURN GetStmtOption(Statement& stmt, SQLUSMALLINT option, SQLPOINTER value);

// Before an execution: tells the server the statement's query timeout when
// it uses query-timeout and the value differs from the one it has.
SQLRETURN SendQueryTimeout(Statement& stmt);

}  // namespace vordo
