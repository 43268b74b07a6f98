// The ODBC 3 numbers of the date and time types (91, 92, 93) and the ODBC 2
// ones the driver works with (9, 10, 11). The driver manager maps them for
// an ODBC 2 driver; the Unicode driver is an ODBC 3 one and maps them here.
#pragma once

#include <sql.h>

namespace vordo {

class Statement;

// An application's C or SQL type as the driver's: the ODBC 3 date and time
// numbers as the ODBC 2 ones on an environment of the Unicode driver.
SQLSMALLINT DriverDateTimeType(const Statement& stmt, SQLSMALLINT type);

// A described SQL type as the application's: the ODBC 2 date and time
// numbers as the ODBC 3 ones on an environment of the Unicode driver.
SQLSMALLINT ApplicationDateTimeType(const Statement& stmt, SQLSMALLINT type);

}  // namespace vordo
