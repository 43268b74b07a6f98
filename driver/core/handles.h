// Allocation and freeing of environments and connections, and SQLError.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;
class Environment;

SQLRETURN AllocEnv(SQLHENV* phenv);
SQLRETURN AllocConnect(Environment& env, SQLHDBC* phdbc);
SQLRETURN FreeConnect(Connection& conn);
SQLRETURN FreeEnv(Environment& env);

SQLRETURN ErrorCall(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState,
                    SQLINTEGER* pfNativeError, SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                    SQLSMALLINT* pcbErrorMsg);

// Drops the whole registry at unload, after the trace log is closed.
void DestroyRegistry();

}  // namespace vordo
