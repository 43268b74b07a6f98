// SQLFetch of the narrow library: one row. The Unicode driver's fetches a
// rowset for an ODBC 3 application that asked for one.
#include "entry/entry.h"

#include "statements/fetch.h"
#include "statements/statement.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLFetch(SQLHSTMT hstmt) {
    return ApiCall<Statement>(hstmt, Entry("SQLFetch: hstmt=0x%08lx", Hex(hstmt)),
                              [](Statement& stmt) { return Fetch(stmt); });
}

}  // extern "C"
