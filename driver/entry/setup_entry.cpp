// Exported setup entry points: ConfigDSN, called by the installer, and the
// procedure of the setup dialog.
#include "entry/entry.h"

#include "platform/dialog_model.h"
#include "setup/config_dsn.h"
#include "setup/setup_dialog.h"

using namespace vordo;

extern "C" {

BOOL ConfigDSN(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver, LPCSTR lpszAttributes) {
    std::lock_guard<std::recursive_mutex> guard(DialogMutex());
    return ConfigureDataSource(hwndParent, fRequest, lpszDriver, lpszAttributes) ? 1 : 0;
}

// Messages: 0x0110 init, 0x0111 command (OK 1, Cancel 2, and control 400
// with notification 0x0300 when the name changes). The handle must be a
// dialog the driver has open.
__attribute__((visibility("default"))) intptr_t ConfigDlgProc(void* hdlg, unsigned int message, uintptr_t wParam,
                                                              intptr_t lParam) {
    std::lock_guard<std::recursive_mutex> guard(DialogMutex());
    return SetupDialogProc(hdlg, message, wParam, lParam);
}

}  // extern "C"
