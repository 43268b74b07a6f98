// Exported entry points of connecting and disconnecting.
#include "entry/entry.h"

#include "connect/connect.h"
#include "connect/connection.h"
#include "core/arg_text.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLConnect(SQLHDBC hdbc, SQLCHAR* szDSN, SQLSMALLINT cbDSN, SQLCHAR* szUID, SQLSMALLINT cbUID,
                     SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    // Tests the level first, so that the argument texts are not built when nothing will be traced.
    auto entry = [&] {
        if (!TraceOn('A', 2))
            return;
        // The ArgText results are temporaries that live until the call ends, which keeps their
        // c_str() pointers valid for it. The password itself is not passed: the line shows the
        // mask, or "<null>" for a null pointer.
        TraceLine('A', 2,
                  "SQLConnect: hdbc=0x%08lx\n             szDSN=[%s]\n             szUID=[%s]\n             "
                  "szAuthStr=[%s]",
                  Hex(hdbc), ArgText(szDSN, cbDSN).c_str(), ArgText(szUID, cbUID).c_str(),
                  szAuthStr ? kPasswordMask : "<null>");
    };
    return ApiCall<Connection>(
        hdbc, entry, [&](Connection& conn) { return Connect(conn, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr); });
}

SQLRETURN SQLDisconnect(SQLHDBC hdbc) {
    return ApiCall<Connection>(hdbc, Entry("SQLDisconnect: hdbc=0x%08lx", Hex(hdbc)),
                               [](Connection& conn) { return Disconnect(conn); });
}

}  // extern "C"
