/*
 * Reads from the environment whether the test servers speak TLS and, on first use, has the vordad
 * program write a certificate and key for them into a temporary directory.
 */
#include "support/tls_server_files.h"

#include <cstdlib>

#include "support/commands.h"
#include "support/files.h"

namespace vtest {

const char* TestTlsMode() {
    const char* mode = getenv("VORDO_TEST_TLS");
    return mode && *mode ? mode : nullptr;
}

const ServerCertificate& VordadCertificate() {
    // Declared before made, whose initialiser asks it for the two file paths.
    static TempDir dir;
    static ServerCertificate made = [] {
        ServerCertificate c{dir.File("cert.pem"), dir.File("key.pem"), ""};
#ifdef VORDO_VORDAD_PATH
        auto [code, output] = RunCommand(std::string(VORDO_VORDAD_PATH) + " cert --cert '" + c.certificate +
                                         "' --key '" + c.key + "' --host localhost --host 127.0.0.1 2>&1");
        if (code != 0)
            c.failure = "vordad cert failed: " + output;
#else
        c.failure = "no vordad in this build";
#endif
        return c;
    }();
    return made;
}

}  // namespace vtest
