// SQLGetFunctions of the narrow library. The Unicode driver has its own,
// which also answers for the ODBC 3 functions it adds.
#include "entry/entry.h"

#include "connect/connection.h"
#include "info/get_functions.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
    return ApiCall<Connection>(hdbc,
                               Entry("SQLGetFunctions: hdbc=0x%08lx, fFunction=%u", Hex(hdbc), unsigned{fFunction}),
                               [&](Connection& conn) { return GetFunctions(conn, fFunction, pfExists); });
}

}  // extern "C"
