// Moving rows from the cursor into the application: column bindings, the
// fetch of the next row or rowset, single column values and the row count.
#pragma once

#include <cstdint>

#include <sql.h>

namespace vordo {

class Statement;

SQLRETURN BindCol(Statement& stmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                  SQLLEN* pcbValue);
SQLRETURN Fetch(Statement& stmt);
// The next rowset of SQL_ROWSET_SIZE rows into the bound arrays
// (SQL_BIND_TYPE says how they are laid out), taken from the cursor one
// row at a time.
// rowsFetched and rowStatus may be null.
SQLRETURN ExtendedFetch(Statement& stmt, SQLUSMALLINT fetchType, SQLULEN* rowsFetched, SQLUSMALLINT* rowStatus);
// After the last result: closes what is left of it and says there is no
// other; nothing is sent when nothing was executed or is left open.
SQLRETURN MoreResults(Statement& stmt);
SQLRETURN GetData(Statement& stmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                  SQLLEN* pcbValue);
SQLRETURN RowCount(Statement& stmt, SQLLEN* pcrow);

}  // namespace vordo
