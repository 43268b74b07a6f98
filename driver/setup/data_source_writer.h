// Writing a data source of the setup record into ODBC.INI.
#pragma once

#include "setup/setup_record.h"

namespace vordo {

// Registers the data source with the installer and writes its keys: every
// key when there is an owner window (the dialog path), otherwise only the
// given ones; a changed name removes the old data source. Keys of the
// section that are not written keep their values.
bool WriteDataSource(void* owner, SetupRecord& record);

}  // namespace vordo
