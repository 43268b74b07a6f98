/*
 * Runs the setup dialog on the setup record that is attached to it as its data. The init message
 * completes the record from ODBC.INI and copies it into the controls; OK copies the controls back
 * into the record and passes it to the data source writer. The record carries the state from one
 * message to the next, so it must outlive the dialog.
 */
#include "setup/setup_dialog.h"

#include <cstring>
#include <strings.h>

#include <odbcinst.h>

#include "platform/dialog_model.h"
#include "setup/data_source_writer.h"
#include "setup/setup_record.h"

namespace vordo {

namespace {

const struct {
    SetupAttribute attribute;
    int control;
} kEdits[] = {
    {ATTR_DESCRIPTION, CONTROL_DESCRIPTION},
    {ATTR_SERVER, CONTROL_SERVER},
    {ATTR_SERVICE, CONTROL_SERVICE},
    {ATTR_USER, CONTROL_USER},
};

// A value the caller did not give comes from the data source's section.
void Complete(SetupRecord& record, SetupAttribute attribute) {
    // Filling a value leaves its given flag at 0. The writer still stores it, because with an
    // owner window it writes the attributes before ATTR_ENCRYPT whether given or not.
    if (record.Given(attribute))
        return;
    int size = AttributeValueSize(attribute);
    SQLGetPrivateProfileString(record.Value(ATTR_DSN), AttributeKey(attribute), "", record.Value(attribute), size,
                               "odbc.ini");
    record.Value(attribute)[size - 1] = '\0';
}

void EnableOk(DialogModel& dialog) {
    // A missing name control counts as an empty name and keeps OK disabled.
    const DialogControl* name = dialog.Control(CONTROL_DATA_SOURCE);
    dialog.Enable(CONTROL_OK, name && name->text[0] != '\0');
}

void Init(DialogModel& dialog, SetupRecord& record) {
    dialog.SetText(CONTROL_DATA_SOURCE, record.Value(ATTR_DSN));
    for (const auto& e : kEdits) {
        Complete(record, e.attribute);
        dialog.SetText(e.control, record.Value(e.attribute));
    }
    Complete(record, ATTR_PASSWORD);
    dialog.SetChecked(CONTROL_PASSWORD, strcasecmp(record.Value(ATTR_PASSWORD), "Yes") == 0);
    // Written back with every key: an existing Debug setting is kept.
    Complete(record, ATTR_DEBUG);
    Complete(record, ATTR_SERVER_ORDER);
    if (record.defaultDataSource)
        dialog.Enable(CONTROL_DATA_SOURCE, false);
    else
        dialog.SetLimit(CONTROL_DATA_SOURCE, 255);
    dialog.SetLimit(CONTROL_DESCRIPTION, 255);
    EnableOk(dialog);
}

void Accept(DialogModel& dialog, SetupRecord& record) {
    // The default data source's name field was disabled at init, so the name in the record stands.
    if (!record.defaultDataSource)
        dialog.GetText(CONTROL_DATA_SOURCE, record.Value(ATTR_DSN), kAttributeValueSize);
    for (const auto& e : kEdits)
        dialog.GetText(e.control, record.Value(e.attribute), static_cast<size_t>(AttributeValueSize(e.attribute)));
    strcpy(record.Value(ATTR_PASSWORD), dialog.Checked(CONTROL_PASSWORD) ? "Yes" : "No");
    // A failed write has told the user in its box; the dialog still closes with OK.
    WriteDataSource(&dialog, record);
    dialog.End(DIALOG_OK);
}

}  // namespace

intptr_t SetupDialogProc(void* handle, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    DialogModel* dialog = OpenDialog(handle);
    // The cast below depends on this check: the setup dialog is started with a SetupRecord as its
    // data.
    if (!dialog || !dialog->Data() || dialog->Id() != DIALOG_SETUP)
        return 0;
    SetupRecord& record = *static_cast<SetupRecord*>(dialog->Data());
    switch (message) {
    case DIALOG_MSG_INIT: Init(*dialog, record); return 1;
    case DIALOG_MSG_COMMAND:
        // The low 16 bits hold the control and the bits above them its notification; a change of
        // the name updates OK, its other notifications return 0 as unhandled.
        switch (wParam & 0xffffu) {
        case CONTROL_DATA_SOURCE:
            if ((wParam >> 16) == DIALOG_NOTIFY_CHANGE) {
                EnableOk(*dialog);
                return 1;
            }
            return 0;
        case CONTROL_OK: Accept(*dialog, record); return 1;
        case CONTROL_CANCEL: dialog->End(DIALOG_CANCELLED); return 1;
        }
        return 0;
    }
    return 0;
}

}  // namespace vordo
