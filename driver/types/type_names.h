// The type name reported for a column of each SQL type.
#pragma once

#include <cstdint>

namespace vordo {

// "NUMERIC" for SQL_NUMERIC and SQL_DECIMAL, "FLOAT" for SQL_FLOAT and
// SQL_DOUBLE, and so on; null for a number that is no type of the driver.
const char* TypeName(int32_t sqlType);

// SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR.
bool IsCharacterType(int32_t sqlType);
// SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY.
bool IsBinaryType(int32_t sqlType);

}  // namespace vordo
