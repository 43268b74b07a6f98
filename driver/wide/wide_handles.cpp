// SQLAllocHandle and SQLFreeHandle of the Unicode driver: unixODBC treats
// a driver that has SQLAllocHandle as an ODBC 3 one, and only then passes
// SQL_C_WCHAR to SQLGetData instead of converting it itself. Each handle
// type maps onto the implementation of its ODBC 2 call; never onto the
// exported names, which the driver manager's own functions interpose.
#include "entry/entry.h"

#include "connect/connection.h"
#include "connect/environment.h"
#include "connect/handles.h"
#include "core/diagnostics.h"
#include "statements/lifecycle.h"
#include "statements/statement.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLAllocHandle(SQLSMALLINT fHandleType, SQLHANDLE hInput, SQLHANDLE* phOutput) {
    switch (fHandleType) {
    case SQL_HANDLE_ENV:
        return UnlockedCall([&] {
            SQLRETURN rc = AllocEnv(phOutput);
            if (SQL_SUCCEEDED(rc)) {
                auto* env = static_cast<Environment*>(*phOutput);
                env->odbc3DateTimes = true;
                env->wideTypes = true;
            }
            return rc;
        });
    case SQL_HANDLE_DBC:
        return ApiCall<Environment>(hInput, Entry("SQLAllocHandle(DBC): henv=0x%08lx", Hex(hInput)),
                                    [&](Environment& env) { return AllocConnect(env, phOutput); });
    case SQL_HANDLE_STMT:
        return ApiCall<Connection>(hInput, Entry("SQLAllocHandle(STMT): hdbc=0x%08lx", Hex(hInput)),
                                   [&](Connection& conn) { return AllocStmt(conn, phOutput); });
    case SQL_HANDLE_DESC:
        // Descriptors stay the driver manager's own.
        return ApiCall<Connection>(
            hInput, Entry("SQLAllocHandle(DESC): hdbc=0x%08lx", Hex(hInput)),
            [](Connection& conn) { return VORDO_PUSH(conn, SQL_ERROR, diag::kDriverNotCapable); });
    default: return SQL_ERROR;
    }
}

SQLRETURN SQLFreeHandle(SQLSMALLINT fHandleType, SQLHANDLE hHandle) {
    switch (fHandleType) {
    case SQL_HANDLE_ENV:
        return ApiCall<Environment>(
            hHandle, Entry("SQLFreeHandle(ENV): henv=0x%08lx", Hex(hHandle)),
            [](Environment& env) { return FreeEnv(env); }, ClearRecords::No);
    case SQL_HANDLE_DBC:
        return ApiCall<Connection>(
            hHandle, Entry("SQLFreeHandle(DBC): hdbc=0x%08lx", Hex(hHandle)),
            [](Connection& conn) { return FreeConnect(conn); }, ClearRecords::No);
    case SQL_HANDLE_STMT:
        return ApiCall<Statement>(hHandle, Entry("SQLFreeHandle(STMT): hstmt=0x%08lx", Hex(hHandle)),
                                  [](Statement& stmt) { return FreeStmt(stmt, SQL_DROP); });
    default: return SQL_INVALID_HANDLE;
    }
}

}  // extern "C"
