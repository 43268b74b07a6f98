// SQLGetTypeInfo: the server's type catalogue as a result set.
#pragma once

#include <sql.h>

namespace vordo {

class Statement;

SQLRETURN GetTypeInfo(Statement& stmt, SQLSMALLINT sqlType);

}  // namespace vordo
