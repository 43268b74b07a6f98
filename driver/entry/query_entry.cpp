// Exported entry points of preparing, executing and parameters.
#include "entry/entry.h"

#include "connect/connection.h"
#include "statements/execution.h"
#include "statements/native_sql.h"
#include "statements/parameters.h"
#include "statements/statement.h"

using namespace vordo;

namespace {

// The entry line and the SQL text argument.
auto SqlEntry(const char* format, SQLHANDLE handle, const SQLCHAR* text, SQLINTEGER length) {
    // The closure outlives this function, so it must capture by value. Only the pointer to the
    // text is copied: the application's buffer has to stay valid until the closure has run, which
    // it does within the exported call.
    return [=] {
        // The format comes from the caller and must hold exactly one conversion, for the handle.
        TraceLine('A', 2, format, Hex(handle));
        // The length is passed on as the application gave it, so it may be SQL_NTS and not a byte
        // count.
        TraceApiArg("szSqlStr", reinterpret_cast<const char*>(text), length);
    };
}

}  // namespace

extern "C" {

SQLRETURN SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    // Unlike the entry closure, this one captures by reference: it reads the parameters of this
    // function and must not be kept after ApiCall returns.
    return ApiCall<Statement>(hstmt, SqlEntry("SQLPrepare: hstmt=0x%08lx", hstmt, szSqlStr, cbSqlStr),
                              [&](Statement& stmt) { return Prepare(stmt, szSqlStr, cbSqlStr); });
}

SQLRETURN SQLExecute(SQLHSTMT hstmt) {
    return ApiCall<Statement>(hstmt, Entry("SQLExecute: HSTMT=0x%08lx", Hex(hstmt)),
                              [](Statement& stmt) { return Execute(stmt); });
}

SQLRETURN SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
    return ApiCall<Statement>(hstmt, SqlEntry("SQLExecDirect: HSTMT=0x%08lx", hstmt, szSqlStr, cbSqlStr),
                              [&](Statement& stmt) { return ExecDirect(stmt, szSqlStr, cbSqlStr); });
}

SQLRETURN SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
    return ApiCall<Statement>(hstmt, Entry("SQLNumParams: hstmt=0x%08lx", Hex(hstmt)),
                              [&](Statement& stmt) { return NumParams(stmt, pcpar); });
}

SQLRETURN SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn, SQLCHAR* szSqlStr,
                       SQLINTEGER cbSqlStrMax, SQLINTEGER* pcbSqlStr) {
    // Works on a connection, since translating SQL text needs no statement. The entry lines are
    // written out here because SqlEntry would label the text szSqlStr, while this function uses
    // that name for its output buffer.
    return ApiCall<Connection>(
        hdbc,
        [=] {
            TraceLine('A', 2, "SQLNativeSql: hdbc=0x%08lx", Hex(hdbc));
            TraceApiArg("szSqlStrIn", reinterpret_cast<const char*>(szSqlStrIn), cbSqlStrIn);
        },
        [&](Connection& conn) { return NativeSql(conn, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr); });
}

SQLRETURN SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                           SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                           SQLLEN cbValueMax, SQLLEN* pcbValue) {
    // Under ODBC the value and length buffers are read at execution, not here, so the application
    // must keep them valid until then. The entry line traces the handle alone.
    return ApiCall<Statement>(hstmt, Entry("SQLBindParameter: hstmt=0x%08lx", Hex(hstmt)), [&](Statement& stmt) {
        return BindParameter(stmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax,
                             pcbValue);
    });
}

SQLRETURN SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                           SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    return ApiCall<Statement>(hstmt, Entry("SQLDescribeParam: hstmt=0x%08lx", Hex(hstmt)), [&](Statement& stmt) {
        return DescribeParam(stmt, ipar, pfSqlType, pcbColDef, pibScale, pfNullable);
    });
}

SQLRETURN SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue) {
    // Used after an execute returned SQL_NEED_DATA: each call hands back the application's token
    // for the next parameter that wants data, and the call after the last one completes the
    // execution.
    return ApiCall<Statement>(hstmt, Entry("SQLParamData: hstmt=0x%08lx", Hex(hstmt)),
                              [&](Statement& stmt) { return ParamData(stmt, prgbValue); });
}

SQLRETURN SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
    // Supplies data for the parameter SQLParamData last named. Long character or binary values may
    // come in pieces, one call for each.
    return ApiCall<Statement>(hstmt, Entry("SQLPutData: hstmt=0x%08lx", Hex(hstmt)),
                              [&](Statement& stmt) { return PutData(stmt, rgbValue, cbValue); });
}

}  // extern "C"
