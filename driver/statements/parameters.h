// Parameter bindings and the data-at-execution sequence that supplies
// parameter values in pieces while an execute request waits.
#pragma once

#include <sql.h>

namespace vordo {

class Statement;

SQLRETURN BindParameter(Statement& stmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                        SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                        SQLLEN cbValueMax, SQLLEN* pcbValue);
SQLRETURN DescribeParam(Statement& stmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                        SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable);
SQLRETURN ParamData(Statement& stmt, SQLPOINTER* prgbValue);
SQLRETURN PutData(Statement& stmt, SQLPOINTER rgbValue, SQLLEN cbValue);

}  // namespace vordo
