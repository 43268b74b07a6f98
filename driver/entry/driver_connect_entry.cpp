// Exported entry points of driver and browse connect, and the procedure of
// the connect and login dialogs.
#include "entry/entry.h"

#include "connect/connect_dialogs.h"
#include "connect/connection.h"
#include "connect/driver_connect.h"
#include "setup/setup_frame.h"

using namespace vordo;

extern "C" {

SQLRETURN SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                           SQLCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                           SQLUSMALLINT fDriverCompletion) {
    return ApiCall<Connection>(
        hdbc, [&] { TraceDriverConnectEntry(hdbc, szConnStrIn, cbConnStrIn, fDriverCompletion); },
        [&](Connection& conn) {
            return DriverConnect(conn, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut,
                                 fDriverCompletion);
        });
}

SQLRETURN SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                           SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut) {
    return ApiCall<Connection>(
        hdbc, [&] { TraceBrowseConnectEntry(hdbc, szConnStrIn, cbConnStrIn); },
        [&](Connection& conn) {
            return BrowseConnect(conn, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
        });
}

// Messages: 0x0110 init, 0x0111 command (OK 1, Cancel 2). The handle must
// be a dialog the driver has open.
__attribute__((visibility("default"))) intptr_t PswdDlgProc(void* hdlg, unsigned int message, uintptr_t wParam,
                                                            intptr_t lParam) {
    return DialogCall(intptr_t{0}, [&] { return LoginDialogProc(hdlg, message, wParam, lParam); });
}

}  // extern "C"
