// The Unicode driver's SQLFetch, in place of the narrow library's (the
// peer tests link that one with the rest of driver/wide/).
#include "entry/entry.h"

#include "statements/fetch.h"
#include "statements/statement.h"

using namespace vordo;

extern "C" {

// SQLFetch fetches the rowset of the row array size into the ODBC 3
// pointers, as unixODBC's mapping of every ODBC 3 application's SQLFetch
// onto SQLExtendedFetch did for an ODBC 2 driver, so that it mixes with
// SQLFetchScroll. A rowset size set as the ODBC 2 option alone is for
// SQLExtendedFetch, and SQLFetch then reads one row.
SQLRETURN SQLFetch(SQLHSTMT hstmt) {
    return ApiCall<Statement>(hstmt, Entry("SQLFetch: hstmt=0x%08lx", Hex(hstmt)), [](Statement& stmt) {
        if (stmt.rowsetSize > 1 && !stmt.fetchesRowsets)
            return Fetch(stmt);
        return ExtendedFetch(stmt, SQL_FETCH_NEXT, stmt.rowsFetchedPtr, stmt.rowStatusPtr);
    });
}

}  // extern "C"
