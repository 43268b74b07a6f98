// A certificate and key made by "vordad cert" in a directory of their own,
// and the arguments that serve TLS with them.
#pragma once

#include <string>
#include <vector>

#include "support/commands.h"
#include "support/files.h"

namespace vtest {

struct TestCertificate {
    TempDir dir;
    std::string cert = dir.File("cert.pem");
    std::string key = dir.File("key.pem");
    std::string output;  // of vordad cert
    int status = -1;

    explicit TestCertificate(const std::string& extra = "") {
        auto run = RunCommand(std::string(VORDO_VORDAD_PATH) + " cert --cert " + cert + " --key " + key + " " + extra +
                              " 2>&1");
        status = run.first;
        output = run.second;
    }
    bool Made() const { return status == 0; }
    std::vector<std::string> Args(bool required = false) const {
        std::vector<std::string> args = {"--tls-cert", cert, "--tls-key", key};
        if (required)
            args.push_back("--tls-required");
        return args;
    }
};

}  // namespace vtest
