// The work of SQLDriverConnect and SQLBrowseConnect.
#pragma once

#include <sql.h>
#include <sqlext.h>

namespace vordo {

class Connection;

SQLRETURN DriverConnect(Connection& conn, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                        SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                        SQLUSMALLINT fDriverCompletion);

SQLRETURN BrowseConnect(Connection& conn, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                        SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut);

// The entry lines, with the value of PWD masked.
void TraceDriverConnectEntry(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                             SQLUSMALLINT fDriverCompletion);
void TraceBrowseConnectEntry(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn);

}  // namespace vordo
