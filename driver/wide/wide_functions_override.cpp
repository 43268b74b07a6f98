// SQLGetFunctions of the Unicode driver. unixODBC asks an ODBC 3 driver
// once, with SQL_API_ODBC3_ALL_FUNCTIONS, and drops every exported function
// the bitmap leaves out: the bitmap holds the narrow table's functions and
// the ODBC 3 functions this library adds.
#include "entry/entry.h"

#include "connect/connection.h"
#include "info/get_functions.h"

using namespace vordo;

namespace {

// Used twice: for the bits added to the bitmap and for questions about a single function, so both
// answers agree.
constexpr SQLUSMALLINT kOdbc3Functions[] = {SQL_API_SQLALLOCHANDLE, SQL_API_SQLFREEHANDLE, SQL_API_SQLSETSTMTATTR,
                                            SQL_API_SQLGETSTMTATTR, SQL_API_SQLFETCHSCROLL};

bool IsOdbc3Function(SQLUSMALLINT function) {
    for (SQLUSMALLINT f : kOdbc3Functions)
        if (f == function)
            return true;
    return false;
}

// Asks the narrow table in its array form, one element per function, and packs the answer into
// bits.
SQLRETURN AllFunctions(Connection& conn, SQLUSMALLINT* exists) {
    SQLUSMALLINT narrow[kFunctionCount] = {};
    SQLRETURN rc = GetFunctions(conn, SQL_API_ALL_FUNCTIONS, narrow);
    // A null exists still gets the return code of the narrow call.
    if (!exists || !SQL_SUCCEEDED(rc))
        return rc;
    // Cleared first because set only adds bits to what is there.
    for (unsigned i = 0; i < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE; ++i)
        exists[i] = 0;
    // Each element holds 16 functions: for 1001, SQL_API_SQLALLOCHANDLE, 1001 >> 4 is element 62
    // and 1001 & 15 is bit 9.
    auto set = [&](unsigned f) { exists[f >> 4] |= SQLUSMALLINT(1u << (f & 15)); };
    for (unsigned f = 0; f < kFunctionCount; ++f)
        if (narrow[f])
            set(f);
    for (SQLUSMALLINT f : kOdbc3Functions)
        set(f);
    return rc;
}

}  // namespace

extern "C" {

SQLRETURN SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
    return ApiCall<Connection>(hdbc,
                               Entry("SQLGetFunctions: hdbc=0x%08lx, fFunction=%u", Hex(hdbc), unsigned{fFunction}),
                               [&](Connection& conn) {
                                   // Has to come first, since this value asks for the whole bitmap
                                   // and is not a function number.
                                   if (fFunction == SQL_API_ODBC3_ALL_FUNCTIONS)
                                       return AllFunctions(conn, pfExists);
                                   // Answered here without asking the narrow table.
                                   if (IsOdbc3Function(fFunction)) {
                                       if (pfExists)
                                           *pfExists = SQL_TRUE;
                                       return static_cast<SQLRETURN>(SQL_SUCCESS);
                                   }
                                   // SQL_API_ALL_FUNCTIONS also ends here and gets the array form,
                                   // not the bitmap.
                                   return GetFunctions(conn, fFunction, pfExists);
                               });
}

}  // extern "C"
