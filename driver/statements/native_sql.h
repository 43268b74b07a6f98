// SQLNativeSql: the text as the server would give it to its engine, asked
// of vordad through the native-sql extension. Without it the function is
// not supported, as the base protocol has no request for it.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;

SQLRETURN NativeSql(Connection& conn, const SQLCHAR* text, SQLINTEGER length, SQLCHAR* out, SQLINTEGER outMax,
                    SQLINTEGER* outLength);

}  // namespace vordo
