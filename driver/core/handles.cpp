/*
 * Creates and frees environments and connections, and tears their registry down at unload. A new
 * object is linked into its owner, TheDriver() or the environment, and its address becomes the
 * handle; freeing goes back through that owner. Only AllocEnv and DestroyRegistry take ApiMutex
 * here.
 */
#include "core/handles.h"

#include <cassert>

#include "connect/connection.h"
#include "core/api_frame.h"
#include "core/diagnostics.h"

namespace vordo {

namespace {
// Outlives every static destructor, so the unload step can still take it.
std::recursive_mutex*& MutexSlot() {
    static auto* mutex = new std::recursive_mutex;
    return mutex;
}
}  // namespace

std::recursive_mutex& ApiMutex() { return *MutexSlot(); }

SQLRETURN AllocEnv(SQLHENV* phenv) {
    std::lock_guard<std::recursive_mutex> guard(ApiMutex());
    TraceLine('A', 2, "SQLAllocEnv:");
    if (!phenv)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_ERROR));
    Environment* env = new Environment;
    if (!env) {
        *phenv = SQL_NULL_HENV;
        // With no environment there is no object to queue an error record on, so the return code
        // is all the caller gets.
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_ERROR));
    }
    TheDriver().AddEnvironment(env);
    *phenv = env;
    TraceLine('A', 2, "henv=0x%08lx", Hex(env));
    return static_cast<SQLRETURN>(TraceReturnCode(SQL_SUCCESS));
}

SQLRETURN AllocConnect(Environment& env, SQLHDBC* phdbc) {
    if (!phdbc)
        return SQL_ERROR;
    Connection* conn = new Connection;
    if (!conn) {
        *phdbc = SQL_NULL_HDBC;
        return static_cast<SQLRETURN>(VORDO_PUSH(env, SQL_ERROR, diag::kHdbcAllocation));
    }
    // FreeConnect finds the owning environment through this pointer.
    conn->environment = &env;
    env.AddConnection(conn);
    *phdbc = conn;
    TraceLine('A', 2, "hdbc=0x%08lx", Hex(conn));
    return SQL_SUCCESS;
}

SQLRETURN FreeConnect(Connection& conn) {
    Environment* env = conn.environment;
    assert(env);
    // This deletes conn, so the caller's reference is dead afterwards.
    env->RemoveConnection(&conn);
    return SQL_SUCCESS;
}

SQLRETURN FreeEnv(Environment& env) {
    TheDriver().RemoveEnvironment(&env);
    return SQL_SUCCESS;
}

void DestroyRegistry() {
    {
        // The inner block releases the guard before the mutex itself is deleted below.
        std::lock_guard<std::recursive_mutex> guard(ApiMutex());
        ReleaseDriver();
    }
    delete MutexSlot();
    MutexSlot() = nullptr;
}

}  // namespace vordo
