// Connection options and transactions.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;

SQLRETURN SetConnectOption(Connection& conn, SQLUSMALLINT option, SQLULEN value);
SQLRETURN GetConnectOption(Connection& conn, SQLUSMALLINT option, SQLPOINTER value);
// Commits (SQL_COMMIT) or rolls back (SQL_ROLLBACK) on the server.
SQLRETURN Transact(Connection& conn, SQLUSMALLINT type);

}  // namespace vordo
