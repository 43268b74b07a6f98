// Exported setup entry points: ConfigDSN, called by the installer, and the
// procedure of the setup dialog.
#include "entry/entry.h"

#include "setup/config_dsn.h"
#include "setup/setup_dialog.h"
#include "setup/setup_frame.h"

using namespace vordo;

extern "C" {

BOOL ConfigDSN(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver, LPCSTR lpszAttributes) {
    return SetupCall([&] { return ConfigureDataSource(hwndParent, fRequest, lpszDriver, lpszAttributes); });
}

// Messages: 0x0110 init, 0x0111 command (OK 1, Cancel 2, and control 400
// with notification 0x0300 when the name changes). The handle must be a
// dialog the driver has open.
__attribute__((visibility("default"))) intptr_t ConfigDlgProc(void* hdlg, unsigned int message, uintptr_t wParam,
                                                              intptr_t lParam) {
    return DialogCall(intptr_t{0}, [&] { return SetupDialogProc(hdlg, message, wParam, lParam); });
}

}  // extern "C"
