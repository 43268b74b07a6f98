// Exported entry points of environments, connections and diagnostics. Each
// forwards into the owning object through the API frame.
#include "entry/entry.h"

#include "connect/connection.h"
#include "connect/environment.h"
#include "connect/handles.h"
#include "core/sql_error.h"

using namespace vordo;

extern "C" {

// Does nothing when called; what counts is the exported name, which entry.h declares with default
// visibility.
void LoadByOrdinal(void) {}

// No handle exists yet for a frame to look up, so this runs in UnlockedCall and not in ApiCall.
SQLRETURN SQLAllocEnv(SQLHENV* phenv) {
    return UnlockedCall([&] { return AllocEnv(phenv); });
}

SQLRETURN SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc) {
    return ApiCall<Environment>(henv, Entry("SQLAllocConnect: henv=0x%08lx", Hex(henv)),
                                [&](Environment& env) { return AllocConnect(env, phdbc); });
}

SQLRETURN SQLFreeConnect(SQLHDBC hdbc) {
    // Both free calls pass ClearRecords::No, where SQLAllocConnect takes the frame's default; keep
    // the two alike.
    return ApiCall<Connection>(
        hdbc, Entry("SQLFreeConnect: hdbc=0x%08lx", Hex(hdbc)), [](Connection& conn) { return FreeConnect(conn); },
        ClearRecords::No);
}

SQLRETURN SQLFreeEnv(SQLHENV henv) {
    return ApiCall<Environment>(
        henv, Entry("SQLFreeEnv: henv=0x%08lx", Hex(henv)), [](Environment& env) { return FreeEnv(env); },
        ClearRecords::No);
}

SQLRETURN SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                   SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    // ApiCall serves one handle type, while SQLError takes three handles. They go to ErrorCall
    // unresolved, and it picks the object whose records are read.
    return UnlockedCall([&] {
        return ErrorCall(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg);
    });
}

}  // extern "C"
