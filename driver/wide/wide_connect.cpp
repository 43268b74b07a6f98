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

// The three texts are converted together, before the connection's part of the call uses them, and
// Connect gets them in the order DSN, user, authentication.
SQLRETURN SQLConnectW(SQLHDBC hdbc, SQLWCHAR* szDSN, SQLSMALLINT cbDSN, SQLWCHAR* szUID, SQLSMALLINT cbUID,
                      SQLWCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    struct Texts {
        WideArg dsn, uid, auth;
    };
    return ApiCallWith<Connection>(
        hdbc,
        [&] {
            // Aggregate initialization goes by position, so the order must match the members of
            // Texts.
            return Texts{{szDSN, cbDSN}, {szUID, cbUID}, {szAuthStr, cbAuthStr}};
        },
        [&](const Texts& t) {
            // The authentication string is left out of this line. The ArgText temporaries live
            // until the end of the full expression, so their c_str pointers hold for the whole
            // TraceLine call.
            TraceLine('A', 2, "SQLConnectW: hdbc=0x%08lx\n             szDSN=[%s]\n             szUID=[%s]", Hex(hdbc),
                      ArgText(t.dsn.Text(), t.dsn.ShortLength()).c_str(),
                      ArgText(t.uid.Text(), t.uid.ShortLength()).c_str());
        },
        [&](Connection& conn, const Texts& t) {
            // The first text that fails its check ends the call before any connecting starts.
            for (const WideArg* arg : {&t.dsn, &t.uid, &t.auth})
                if (SQLRETURN rc = arg->Check(conn))
                    return rc;
            return Connect(conn, t.dsn.Text(), t.dsn.ShortLength(), t.uid.Text(), t.uid.ShortLength(), t.auth.Text(),
                           t.auth.ShortLength());
        });
}

SQLRETURN SQLDriverConnectW(SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                            SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                            SQLUSMALLINT fDriverCompletion) {
    return ApiCallWith<Connection>(
        hdbc, [&] { return WideArg(szConnStrIn, cbConnStrIn); },
        [&](const WideArg& in) {
            TraceDriverConnectEntry(hdbc, in.MutableText(), in.ShortLength(), fDriverCompletion);
        },
        [&](Connection& conn, const WideArg& in) {
            if (SQLRETURN rc = in.Check(conn))
                return rc;
            // The narrow function writes its UTF-8 result here and not into the application's
            // buffer, which is in UTF-16. Ok is tested first because a failure here must be
            // reported before a connection is made.
            NarrowOut out;
            if (!out.Ok())
                return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
            SQLRETURN rc = DriverConnect(conn, hwnd, in.MutableText(), in.ShortLength(), out.Buffer(), out.kSize,
                                         out.Length(), fDriverCompletion);
            // Takes the return code of DriverConnect and gives the one for the application. The
            // buffer size and the delivered length count characters, not bytes.
            return FinishWideText(conn, rc, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, LengthUnit::Characters);
        });
}

SQLRETURN SQLBrowseConnectW(SQLHDBC hdbc, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLWCHAR* szConnStrOut,
                            SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut) {
    return ApiCallWith<Connection>(
        hdbc, [&] { return WideArg(szConnStrIn, cbConnStrIn); },
        [&](const WideArg& in) { TraceBrowseConnectEntry(hdbc, in.MutableText(), in.ShortLength()); },
        [&](Connection& conn, const WideArg& in) {
            if (SQLRETURN rc = in.Check(conn))
                return rc;
            NarrowOut out;
            if (!out.Ok())
                return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
            SQLRETURN rc =
                BrowseConnect(conn, in.MutableText(), in.ShortLength(), out.Buffer(), out.kSize, out.Length());
            // SQL_NEED_DATA carries the browse result text too.
            SQLRETURN shown = rc == SQL_NEED_DATA ? SQL_SUCCESS : rc;
            // Gets SQL_SUCCESS in place of SQL_NEED_DATA, so that the text is delivered as for a
            // finished call.
            SQLRETURN finished =
                FinishWideText(conn, shown, out, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, LengthUnit::Characters);
            // Puts SQL_NEED_DATA back, which tells the application to browse on. It also replaces
            // an SQL_SUCCESS_WITH_INFO from the delivery; only SQL_ERROR takes precedence over it.
            return rc == SQL_NEED_DATA && finished != SQL_ERROR ? rc : finished;
        });
}

}  // extern "C"
