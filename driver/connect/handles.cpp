#include "connect/handles.h"

#include <cassert>
#include <memory>

#include "connect/connection.h"
#include "connect/environment.h"
#include "core/api_frame.h"
#include "core/diagnostics.h"
#include "core/handle_table.h"

namespace vordo {

SQLRETURN AllocEnv(SQLHENV* phenv) {
    TraceLine('A', 2, "SQLAllocEnv:");
    if (!phenv)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_ERROR));
    // Until the environment is registered: a failure, also one the frame
    // catches, leaves no handle.
    *phenv = SQL_NULL_HENV;
    std::unique_ptr<Environment> made(new Environment);
    if (!made)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_ERROR));
    Environment* env = made.get();
    TheDriver().AddEnvironment(made.release());
    *phenv = env;
    TraceLine('A', 2, "henv=0x%08lx", Hex(env));
    return static_cast<SQLRETURN>(TraceReturnCode(SQL_SUCCESS));
}

SQLRETURN AllocConnect(Environment& env, SQLHDBC* phdbc) {
    if (!phdbc)
        return SQL_ERROR;
    std::unique_ptr<Connection> made(new Connection);
    if (!made) {
        *phdbc = SQL_NULL_HDBC;
        return VORDO_PUSH(env, SQL_ERROR, diag::kHdbcAllocation);
    }
    made->environment = &env;
    Connection* conn = made.get();
    env.AddConnection(made.release());
    *phdbc = conn;
    TraceLine('A', 2, "hdbc=0x%08lx", Hex(conn));
    return SQL_SUCCESS;
}

// Runs under the connection's own call, whose end deletes the object once
// no other thread waits for it.
SQLRETURN FreeConnect(Connection& conn) {
    Environment* env = conn.environment;
    assert(env);
    env->UnlinkConnection(&conn);
    return SQL_SUCCESS;
}

SQLRETURN FreeEnv(Environment& env) {
    // Deletes env, so the reference is dead from here on; the call guard can still unlock because
    // environments share a lock that lives outside them.
    TheDriver().RemoveEnvironment(&env);
    return SQL_SUCCESS;
}

void DestroyRegistry() {
    // The objects go before the handle table, so the table still exists while their destructors
    // run.
    ReleaseDriver();
    ReleaseHandleTable();
}

}  // namespace vordo
