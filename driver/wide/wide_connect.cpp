// The wide entry points of connecting: SQLConnectW, SQLDriverConnectW and
// SQLBrowseConnectW. Each converts its texts and runs the narrow function
// inside one frame, so the driver manager sees one call.
#include "entry/entry.h"

#include "connect/connect.h"
#include "connect/connection.h"
#include "connect/driver_connect.h"
#include "core/arg_text.h"
#include "core/diagnostics.h"
#include "wide/wide_text.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLConnectW(SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID, SQLSMALLINT cbUID,
                      SQLWCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    WideArg dsn(szDSN, cbDSN), uid(szUID, cbUID), auth(szAuthStr, cbAuthStr);
    auto entry = [&] {
        TraceLine('A', 2, "SQLConnectW: hdbc=0x%08lx\n             szDSN=[%s]\n             szUID=[%s]", Hex(hdbc),
                  ArgText(dsn.Text(), dsn.ShortLength()).c_str(), ArgText(uid.Text(), uid.ShortLength()).c_str());
    };
    return ApiCall<Connection>(hdbc, entry, [&](Connection& conn) {
        for (const WideArg* arg : {&dsn, &uid, &auth})
            if (SQLRETURN rc = arg->Check(conn))
                return rc;
        return Connect(conn, dsn.Text(), dsn.ShortLength(), uid.Text(), uid.ShortLength(), auth.Text(),
                       auth.ShortLength());
    });
}

SQLRETURN SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                            SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                            SQLUSMALLINT fDriverCompletion) {
    WideArg in(szConnStrIn, cbConnStrIn);
    NarrowOut out;
    return ApiCall<Connection>(
        hdbc, [&] { TraceDriverConnectEntry(hdbc, in.MutableText(), in.ShortLength(), fDriverCompletion); },
        [&](Connection& conn) {
            if (SQLRETURN rc = in.Check(conn))
                return rc;
            if (!out.Ok())
                return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
            SQLRETURN rc = DriverConnect(conn, hwnd, in.MutableText(), in.ShortLength(), out.Buffer(), out.kSize,
                                         out.Length(), fDriverCompletion);
            return FinishWideText(conn, rc, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, LengthUnit::Characters);
        });
}

SQLRETURN SQLBrowseConnectW(SQLHDBC hdbc, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                            SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut) {
    WideArg in(szConnStrIn, cbConnStrIn);
    NarrowOut out;
    return ApiCall<Connection>(
        hdbc, [&] { TraceBrowseConnectEntry(hdbc, in.MutableText(), in.ShortLength()); },
        [&](Connection& conn) {
            if (SQLRETURN rc = in.Check(conn))
                return rc;
            if (!out.Ok())
                return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
            SQLRETURN rc =
                BrowseConnect(conn, in.MutableText(), in.ShortLength(), out.Buffer(), out.kSize, out.Length());
            // SQL_NEED_DATA carries the browse result text too.
            SQLRETURN shown = rc == SQL_NEED_DATA ? SQL_SUCCESS : rc;
            SQLRETURN finished =
                FinishWideText(conn, shown, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, LengthUnit::Characters);
            return rc == SQL_NEED_DATA && finished != SQL_ERROR ? rc : finished;
        });
}

}  // extern "C"
