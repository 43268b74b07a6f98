// SQLGetFunctions: which ODBC functions the driver provides, from a fixed
// table of 100 flags indexed by the SQL_API_ number; SQLNativeSql only on a
// connection whose server offers native-sql.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;

constexpr SQLUSMALLINT kFunctionCount = 100;

// 1 when the function of that number is provided on any connection; 0 for
// every other number, also those beyond the table.
SQLUSMALLINT FunctionProvided(SQLUSMALLINT function);

SQLRETURN GetFunctions(Connection& conn, SQLUSMALLINT function, SQLUSMALLINT* exists);

}  // namespace vordo
