// The connect dialog (102) and the login dialog (103) of SQLDriverConnect:
// the values they show and return, and their dialog procedure.
#pragma once

#include <cstdint>

#include "core/server_list_size.h"

namespace vordo {

class Connection;

struct LoginFields {
    char dataSource[256];
    char server[kMaxServerList + 2];
    char service[32];
    char user[256];
    char password[256];
};

// The procedure of dialogs 102 and 103 (exported as PswdDlgProc); data is a LoginFields.
intptr_t LoginDialogProc(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Shows dialog 102 (DIALOG_CONNECT) or 103 (DIALOG_LOGIN) for the
// connection's values; true on OK, with the typed values stored back. The
// connect dialog also sets the data source names (false with its record
// when that runs out of memory: *failed is set).
bool RunLoginDialog(Connection& conn, int templateId, void* owner, bool* failed);

}  // namespace vordo
