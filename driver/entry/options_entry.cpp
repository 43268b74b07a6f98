// Exported entry points of connection and statement options and transactions.
#include "entry/entry.h"

#include "connect/connection.h"
#include "connect/connection_options.h"
#include "statements/statement.h"
#include "statements/statement_options.h"

using namespace vordo;

extern "C" {

// In ODBC vParam holds a number or, for string options, a pointer, so it passes through unchanged.
// The entry line shows only the handle and the option.
SQLRETURN SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLULEN vParam) {
    return ApiCall<Connection>(hdbc, Entry("SQLSetConnectOption: hdbc=0x%08lx, fOption=%u", Hex(hdbc), fOption),
                               [&](Connection& conn) { return SetConnectOption(conn, fOption, vParam); });
}

// This call has no buffer length, and the size of the answer depends on fOption, so the caller
// must supply storage that fits the option it asks for.
SQLRETURN SQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
    return ApiCall<Connection>(hdbc, Entry("SQLGetConnectOption: hdbc=0x%08lx, fOption=%u", Hex(hdbc), fOption),
                               [&](Connection& conn) { return GetConnectOption(conn, fOption, pvParam); });
}

// henv serves only the trace line. The connection behind hdbc is what Transact works on.
SQLRETURN SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT fType) {
    return ApiCall<Connection>(hdbc,
                               Entry("SQLTransact: henv=0x%08lx, hdbc=0x%08lx, fType=%u", Hex(henv), Hex(hdbc), fType),
                               [&](Connection& conn) { return Transact(conn, fType); });
}

SQLRETURN SQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLULEN vParam) {
    // The cast makes the argument match %lu whatever integer type SQLULEN is on the platform.
    return ApiCall<Statement>(hstmt,
                              Entry("SQLSetStmtOption: hstmt=0x%08lx, fOption=%u, vParam=%lu", Hex(hstmt), fOption,
                                    static_cast<unsigned long>(vParam)),
                              [&](Statement& stmt) { return SetStmtOption(stmt, fOption, vParam); });
}

// pvParam goes on unchecked, null included, and GetStmtOption alone deals with it.
SQLRETURN SQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT fOption, SQLPOINTER pvParam) {
    return ApiCall<Statement>(hstmt, Entry("SQLGetStmtOption: hstmt=0x%08lx, fOption=%u", Hex(hstmt), fOption),
                              [&](Statement& stmt) { return GetStmtOption(stmt, fOption, pvParam); });
}

}  // extern "C"
