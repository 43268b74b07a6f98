// Exported entry points of the statement lifecycle.
#include "entry/entry.h"

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "statements/cancel.h"
#include "statements/execution.h"
#include "statements/lifecycle.h"
#include "statements/statement.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT* phstmt) {
    // The frame works on the connection, as the statement does not exist until AllocStmt has made
    // it.
    return ApiCall<Connection>(hdbc, Entry("SQLAllocStmt: hdbc=0x%08lx", Hex(hdbc)),
                               [&](Connection& conn) { return AllocStmt(conn, phstmt); });
}

SQLRETURN SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT fOption) {
    // Under ODBC the option SQL_DROP ends the statement itself, so the application may not use
    // hstmt after that call; the other options leave the handle usable.
    return ApiCall<Statement>(hstmt, Entry("SQLFreeStmt: hstmt=0x%08lx, fOption=%u", Hex(hstmt), fOption),
                              [&](Statement& stmt) { return FreeStmt(stmt, fOption); });
}

SQLRETURN SQLCancel(SQLHSTMT hstmt) {
    // Starts without a lock, because the call to be cancelled holds it until it ends. ApiCall is
    // entered only once no running call was interrupted.
    return UnlockedCall([&] {
        // UnlockedCall is given no entry action, so the entry line is written here, ahead of both
        // outcomes.
        if (TraceOn('A', 2))
            TraceLine('A', 2, "SQLCancel: hstmt=0x%08lx", Hex(hstmt));
        // A call running on another thread is interrupted on the server; the
        // close below would wait for that call to end.
        if (CancelRunningCall(hstmt))
            return static_cast<SQLRETURN>(TraceReturnCode(SQL_SUCCESS));
        // Nothing was running to interrupt, so the statement is cancelled in the ordinary way
        // through the frame. The entry action is empty because the line has been traced above; a
        // second one would show two calls.
        return ApiCall<Statement>(
            hstmt, [] {}, [](Statement& stmt) { return Cancel(stmt); });
    });
}

SQLRETURN SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
    return ApiCall<Statement>(hstmt, Entry("SQLSetCursorName: hstmt=0x%08lx", Hex(hstmt)),
                              [&](Statement& stmt) { return SetCursorName(stmt, szCursor, cbCursor); });
}

SQLRETURN SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor) {
    return ApiCall<Statement>(hstmt, Entry("SQLGetCursorName: hstmt=0x%08lx", Hex(hstmt)),
                              [&](Statement& stmt) { return GetCursorName(stmt, szCursor, cbCursorMax, pcbCursor); });
}

SQLRETURN SQLParamOptions(SQLHSTMT hstmt, SQLULEN crow, SQLULEN* pirow) {
    // Under ODBC pirow is written while the statement executes, so it must stay valid beyond this
    // call.
    return ApiCall<Statement>(hstmt, Entry("SQLParamOptions: hstmt=0x%08lx", Hex(hstmt)),
                              [&](Statement& stmt) { return ParamOptions(stmt, crow, pirow); });
}

SQLRETURN SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT, SQLLEN, SQLUSMALLINT) {
    // The scroll arguments are ignored; the application gets SQL_ERROR and a record on the
    // statement.
    return ApiCall<Statement>(hstmt, Entry("SQLSetScrollOptions: hstmt=0x%08lx", Hex(hstmt)), [](Statement& stmt) {
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kSetScrollOptionsNotImplemented);
    });
}

}  // extern "C"
