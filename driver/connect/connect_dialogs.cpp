/*
 * Moves login values between a connection and the dialog that asks the user for them.
 * RunLoginDialog copies them into a LoginFields on its stack and runs the dialog, whose procedure
 * fills the controls on the init message and reads them back on OK. Only then does RunLoginDialog
 * store them in the connection; any other ending leaves the connection as it was. The fields hold
 * a typed password, so they are wiped before the function returns.
 */
#include "connect/connect_dialogs.h"

#include <cstring>

#include <sql.h>

#include "connect/connection.h"
#include "platform/dialog_model.h"

namespace vordo {

namespace {

// Cuts text to size - 1 bytes and fills the rest with zeros, so the result is terminated and no
// tail of a longer earlier value remains. A size of 64 keeps at most 63 bytes; size must not be 0,
// or size - 1 would wrap.
void Copy(char* out, size_t size, const char* text) {
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    memset(out + n, 0, size - n);
}

void Wipe(LoginFields& f) {
    // Writes through a volatile pointer must be carried out, whereas a plain memset of an object
    // about to die could be optimized away.
    volatile char* p = reinterpret_cast<volatile char*>(&f);
    for (size_t i = 0; i < sizeof f; ++i)
        p[i] = 0;
}

void Init(DialogModel& dialog, LoginFields& f) {
    dialog.SetText(CONTROL_USER, f.user);
    dialog.SetText(CONTROL_PASSWORD, "");
    if (dialog.Id() == DIALOG_LOGIN) {
        dialog.SetFocus(f.user[0] ? CONTROL_PASSWORD : CONTROL_USER);
        return;
    }
    dialog.SetText(CONTROL_DATA_SOURCE, f.dataSource);
    dialog.SetText(CONTROL_SERVER, f.server);
    dialog.SetText(CONTROL_SERVICE, f.service);
    // The first empty field in this order gets the focus: with a data source and server but
    // neither service nor user, it is the service.
    const struct {
        int control;
        const char* value;
    } order[] = {{CONTROL_DATA_SOURCE, f.dataSource},
                 {CONTROL_SERVER, f.server},
                 {CONTROL_SERVICE, f.service},
                 {CONTROL_USER, f.user}};
    for (const auto& o : order)
        if (!o.value[0]) {
            dialog.SetFocus(o.control);
            return;
        }
    dialog.SetFocus(CONTROL_PASSWORD);
}

void ReadBack(const DialogModel& dialog, LoginFields& f) {
    // The login dialog leaves these three fields as RunLoginDialog filled them.
    if (dialog.Id() == DIALOG_CONNECT) {
        dialog.GetText(CONTROL_DATA_SOURCE, f.dataSource, sizeof f.dataSource);
        dialog.GetText(CONTROL_SERVER, f.server, sizeof f.server);
        dialog.GetText(CONTROL_SERVICE, f.service, sizeof f.service);
    }
    dialog.GetText(CONTROL_USER, f.user, sizeof f.user);
    dialog.GetText(CONTROL_PASSWORD, f.password, sizeof f.password);
}

}  // namespace

intptr_t LoginDialogProc(void* handle, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    DialogModel* dialog = OpenDialog(handle);
    if (!dialog || !dialog->Data() || (dialog->Id() != DIALOG_CONNECT && dialog->Id() != DIALOG_LOGIN))
        return 0;
    LoginFields& fields = *static_cast<LoginFields*>(dialog->Data());
    switch (message) {
    case DIALOG_MSG_INIT: Init(*dialog, fields); return 1;
    case DIALOG_MSG_COMMAND:
        switch (wParam & 0xffffu) {
        case CONTROL_OK:
            // The fields are read before End, while the dialog is still open.
            ReadBack(*dialog, fields);
            dialog->End(DIALOG_OK);
            return 1;
        case CONTROL_CANCEL: dialog->End(DIALOG_CANCELLED); return 1;
        }
        return 0;
    }
    return 0;
}

bool RunLoginDialog(Connection& conn, int templateId, void* owner, bool* failed) {
    *failed = false;
    LoginFields fields;
    // The password is not copied from the connection, so this is what makes it start out empty.
    memset(&fields, 0, sizeof fields);
    Copy(fields.dataSource, sizeof fields.dataSource, conn.dataSource.Text());
    Copy(fields.server, sizeof fields.server, conn.server);
    Copy(fields.service, sizeof fields.service, conn.service);
    Copy(fields.user, sizeof fields.user, conn.user);
    bool ok = RunDialog(templateId, owner, LoginDialogProc, &fields) == DIALOG_OK;
    if (ok) {
        if (templateId == DIALOG_CONNECT) {
            if (!conn.dataSource.SetString(fields.dataSource) || !conn.serverDataSource.SetString(fields.dataSource)) {
                VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
                *failed = true;
            }
            Copy(conn.server, sizeof conn.server, fields.server);
            Copy(conn.service, sizeof conn.service, fields.service);
        }
        Copy(conn.user, sizeof conn.user, fields.user);
        Copy(conn.password, sizeof conn.password, fields.password);
        // An empty password field clears the flag, even if it was set before.
        conn.askPassword = fields.password[0] != '\0';
    }
    // Reached on success, cancel and memory failure alike; an early return added above would skip
    // it.
    Wipe(fields);
    return ok && !*failed;
}

}  // namespace vordo
