// Dialog 101, the data source setup dialog of ConfigDSN.
#pragma once

#include <cstdint>

namespace vordo {

// The procedure of dialog 101 (exported as ConfigDlgProc); data is a SetupRecord.
intptr_t SetupDialogProc(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

}  // namespace vordo
