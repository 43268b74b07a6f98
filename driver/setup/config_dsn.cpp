/*
 * Turns one installer request into a zeroed setup record, then removes the data source, opens the
 * setup dialog or writes the keys directly, depending on the request and on whether a parent
 * window was given.
 */
#include "setup/config_dsn.h"

#include <cstring>
#include <strings.h>

#include <odbcinst.h>

#include "base/memory.h"
#include "platform/dialog_model.h"
#include "platform/module.h"
#include "setup/attribute_list.h"
#include "setup/data_source_writer.h"
#include "setup/setup_dialog.h"

namespace vordo {

namespace {

bool Configure(SetupRecord& record, void* parent, unsigned fRequest, const char* driver, const char* attributes) {
    ParseAttributes(attributes, record);
    // Saved before the dialog can change the name: the writer compares the two and removes the old
    // data source after a rename.
    if (record.Given(ATTR_DSN))
        strcpy(record.previousName, record.Value(ATTR_DSN));
    if (fRequest == ODBC_REMOVE_DSN)
        return record.Given(ATTR_DSN) && SQLRemoveDSNFromIni(record.Value(ATTR_DSN));
    record.parent = parent;
    record.driver = driver;
    record.newDataSource = fRequest == ODBC_ADD_DSN;
    record.defaultDataSource = strcasecmp(record.Value(ATTR_DSN), "Default") == 0;
    if (parent)
        return RunDialog(DIALOG_SETUP, parent, SetupDialogProc, &record) == DIALOG_OK;
    return record.Given(ATTR_DSN) && WriteDataSource(nullptr, record);
}

}  // namespace

bool ConfigureDataSource(void* parent, unsigned fRequest, const char* driver, const char* attributes) {
    SetupRecord* record = static_cast<SetupRecord*>(AllocateMemory(sizeof(SetupRecord)));
    if (!record)
        return false;
    // Zeroing makes each attribute count as not given, with an empty value, until parsing fills
    // it.
    memset(record, 0, sizeof *record);
    bool ok = Configure(*record, parent, fRequest, driver, attributes);
    FreeMemory(record);
    return ok;
}

}  // namespace vordo
