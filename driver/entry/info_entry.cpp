// Exported entry points of driver information. Each forwards into the
// information stage through the API frame.
#include "entry/entry.h"

#include "connect/connection.h"
#include "info/get_info.h"

using namespace vordo;

extern "C" {

// rgbInfoValue is untyped because the information type decides whether a string or a number is
// returned. The braces widen fInfoType to match %u and would reject a narrowing conversion.
SQLRETURN SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                     SQLSMALLINT* pcbInfoValue) {
    return ApiCall<Connection>(
        hdbc, Entry("SQLGetInfo: hdbc=0x%08lx, fInfoType=%u", Hex(hdbc), unsigned{fInfoType}),
        [&](Connection& conn) { return GetInfo(conn, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue); });
}

}  // extern "C"
