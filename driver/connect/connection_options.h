// Connection options and transactions.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;

SQLRETURN SetConnectOption(Connection& conn, SQLUSMALLINT option, SQLULEN value);
SQLRETURN GetConnectOption(Connection& conn, SQLUSMALLINT option, SQLPOINTER value);
// Sends the server-applied options the application has set, right after a
// successful connect. SQL_SUCCESS, or SQL_SUCCESS_WITH_INFO with the record
// of an option the server refused (the connection stays open).
SQLRETURN ApplySetOptions(Connection& conn);

// Commits (SQL_COMMIT) or rolls back (SQL_ROLLBACK) on the server.
SQLRETURN Transact(Connection& conn, SQLUSMALLINT type);

}  // namespace vordo
