/*
 * Posts a caught failure as an installer error, with its own code for exhausted memory.
 */
#include "setup/setup_frame.h"

namespace vordo {

void PostThrown(Thrown thrown) {
    SQLPostInstallerError(thrown == Thrown::Memory ? ODBC_ERROR_OUT_OF_MEM : ODBC_ERROR_GENERAL_ERR,
                          ThrownDiag(thrown).text);
}

}  // namespace vordo
