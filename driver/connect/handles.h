// Allocation and freeing of environments and connections.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;
class Environment;

SQLRETURN AllocEnv(SQLHENV* phenv);
SQLRETURN AllocConnect(Environment& env, SQLHDBC* phdbc);
SQLRETURN FreeConnect(Connection& conn);
SQLRETURN FreeEnv(Environment& env);

// Drops the whole registry at unload, after the trace log is closed.
void DestroyRegistry();

}  // namespace vordo
