/*
 * Answers which ODBC functions can be called, from a flag table filled at compile time and
 * adjusted by the extensions of one connection. GetFunctions passes each number it needs through
 * Provided, which checks the range first, then the functions that depend on the server, and last
 * the fixed table. FunctionProvided reads the fixed table alone, so it reports SQLNativeSql and
 * the server catalog functions as absent even where a connection offers them.
 */
#include "info/get_functions.h"

#include <sqlext.h>

#include "connect/connection.h"
#include "base/trace.h"

namespace vordo {

namespace {

struct FunctionTable {
    SQLUSMALLINT flags[kFunctionCount] = {};

    // Runs in constant evaluation through kFunctions, so a listed number of 100 or more, such as
    // SQLAllocHandle's 1001, stops the build instead of writing past flags.
    constexpr FunctionTable() {
        // One row a line, as laid out by hand.
        // clang-format off
        constexpr SQLUSMALLINT provided[] = {
            SQL_API_SQLALLOCCONNECT, SQL_API_SQLALLOCENV, SQL_API_SQLALLOCSTMT, SQL_API_SQLBINDCOL,
            SQL_API_SQLCANCEL, SQL_API_SQLCOLATTRIBUTES, SQL_API_SQLCONNECT, SQL_API_SQLDESCRIBECOL,
            SQL_API_SQLDISCONNECT, SQL_API_SQLERROR, SQL_API_SQLEXECDIRECT, SQL_API_SQLEXECUTE,
            SQL_API_SQLFETCH, SQL_API_SQLFREECONNECT, SQL_API_SQLFREEENV, SQL_API_SQLFREESTMT,
            SQL_API_SQLGETCURSORNAME, SQL_API_SQLNUMRESULTCOLS, SQL_API_SQLPREPARE, SQL_API_SQLROWCOUNT,
            SQL_API_SQLSETCURSORNAME, SQL_API_SQLTRANSACT,
            SQL_API_SQLCOLUMNS, SQL_API_SQLDRIVERCONNECT, SQL_API_SQLGETCONNECTOPTION, SQL_API_SQLGETDATA,
            SQL_API_SQLGETFUNCTIONS, SQL_API_SQLGETINFO, SQL_API_SQLGETSTMTOPTION, SQL_API_SQLGETTYPEINFO,
            SQL_API_SQLPARAMDATA, SQL_API_SQLPUTDATA, SQL_API_SQLSETCONNECTOPTION, SQL_API_SQLSETSTMTOPTION,
            SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLSTATISTICS, SQL_API_SQLTABLES, SQL_API_SQLBROWSECONNECT,
            SQL_API_SQLDESCRIBEPARAM, SQL_API_SQLNUMPARAMS, SQL_API_SQLPARAMOPTIONS, SQL_API_SQLTABLEPRIVILEGES,
            SQL_API_SQLEXTENDEDFETCH, SQL_API_SQLMORERESULTS,
            SQL_API_SQLBINDPARAMETER,
        };
        // clang-format on
        for (SQLUSMALLINT f : provided)
            flags[f] = SQL_TRUE;
    }
};

constexpr FunctionTable kFunctions;

// Present only on a connection whose server serves them (the catalogs
// extension); the driver manager asks once, after connecting.
constexpr SQLUSMALLINT kServerCatalogs[] = {SQL_API_SQLPRIMARYKEYS, SQL_API_SQLFOREIGNKEYS, SQL_API_SQLPROCEDURES,
                                            SQL_API_SQLPROCEDURECOLUMNS, SQL_API_SQLCOLUMNPRIVILEGES};

// The table's answer, or on this connection's extensions for a function
// only a server's extension provides.
SQLUSMALLINT Provided(const Connection& conn, SQLUSMALLINT function) {
    if (function >= kFunctionCount)
        return SQL_FALSE;
    if (function == SQL_API_SQLNATIVESQL)
        return conn.extensions.nativeSql ? SQL_TRUE : SQL_FALSE;
    if (conn.extensions.catalogs)
        for (SQLUSMALLINT f : kServerCatalogs)
            if (f == function)
                return SQL_TRUE;
    // The server catalog functions are not in the fixed table, so without the extension they end
    // here as SQL_FALSE.
    return kFunctions.flags[function];
}

// The trace lists the functions up to SQLDrivers.
constexpr SQLUSMALLINT kTracedFunctions = 71;

}  // namespace

SQLUSMALLINT FunctionProvided(SQLUSMALLINT function) {
    return function < kFunctionCount ? kFunctions.flags[function] : SQLUSMALLINT{SQL_FALSE};
}

SQLRETURN GetFunctions(Connection& conn, SQLUSMALLINT function, SQLUSMALLINT* exists) {
    if (exists) {
        // Number 0 asks for the whole table: exists must then have room for 100 entries, while any
        // other number writes a single one.
        if (function == SQL_API_ALL_FUNCTIONS) {
            for (SQLUSMALLINT f = 0; f < kFunctionCount; ++f)
                exists[f] = Provided(conn, f);
        } else {
            *exists = Provided(conn, function);
        }
    }
    if (TraceOn('A', 2)) {
        TraceLine('A', 2, "SQLGetFunctions: Results");
        // Asks Provided again instead of reading exists, which may be null or hold a single
        // answer.
        for (SQLUSMALLINT f = 1; f <= kTracedFunctions; ++f)
            TraceLine('A', 2, "    %s", Provided(conn, f) ? "TRUE" : "FALSE");
    }
    return SQL_SUCCESS;
}

}  // namespace vordo
