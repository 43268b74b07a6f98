// SQLError: the last record of the statement, else the connection, else the
// environment, taken off the handle's queue as it is returned.
#pragma once

#include <sql.h>

namespace vordo {

SQLRETURN ErrorCall(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                    SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg);

}  // namespace vordo
