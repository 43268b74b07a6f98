// What the statement knows of its result set, answered without a request:
// the column count, each column's description and attributes.
#pragma once

#include <sql.h>

namespace vordo {

class Statement;

SQLRETURN NumResultCols(Statement& stmt, SQLSMALLINT* pccol);
SQLRETURN DescribeCol(Statement& stmt, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                      SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                      SQLSMALLINT* pfNullable);
SQLRETURN ColAttributes(Statement& stmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                        SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc);

}  // namespace vordo
