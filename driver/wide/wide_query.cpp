// The wide entry points of SQL texts: SQLPrepareW, SQLExecDirectW and
// SQLNativeSqlW.
#include "entry/entry.h"

#include "connect/connection.h"
#include "statements/execution.h"
#include "statements/statement.h"
#include "wide/wide_text.h"

using namespace vordo;

namespace {

auto SqlEntry(const char* format, SQLHANDLE handle, const WideArg& text) {
    return [=, &text] {
        TraceLine('A', 2, format, Hex(handle));
        TraceApiArg("szSqlStr", reinterpret_cast<const char*>(text.Text()), text.Length());
    };
}

}  // namespace

extern "C" {

SQLRETURN SQLPrepareW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    WideArg sql(szSqlStr, cbSqlStr);
    return ApiCall<Statement>(hstmt, SqlEntry("SQLPrepareW: hstmt=0x%08lx", hstmt, sql), [&](Statement& stmt) {
        if (SQLRETURN rc = sql.Check(stmt))
            return rc;
        return Prepare(stmt, sql.Text(), sql.Length());
    });
}

SQLRETURN SQLExecDirectW(SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    WideArg sql(szSqlStr, cbSqlStr);
    return ApiCall<Statement>(hstmt, SqlEntry("SQLExecDirectW: HSTMT=0x%08lx", hstmt, sql), [&](Statement& stmt) {
        if (SQLRETURN rc = sql.Check(stmt))
            return rc;
        return ExecDirect(stmt, sql.Text(), sql.Length());
    });
}

// The narrow function's answer, whatever it becomes: its output arguments
// join here when it has them.
SQLRETURN SQLNativeSqlW(SQLHDBC hdbc, SQLWCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLWCHAR*, SQLINTEGER, SQLINTEGER*) {
    WideArg sql(szSqlStrIn, cbSqlStrIn);
    return ApiCall<Connection>(hdbc, SqlEntry("SQLNativeSqlW: hdbc=0x%08lx", hdbc, sql), [&](Connection& conn) {
        if (SQLRETURN rc = sql.Check(conn))
            return rc;
        return NativeSql(conn, sql.Text(), sql.Length());
    });
}

}  // extern "C"
