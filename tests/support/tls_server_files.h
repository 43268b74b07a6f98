// The system tier over TLS: with VORDO_TEST_TLS set (to Yes or Verify), the
// servers of VordadProcess::OnDatabase serve TLS only (--tls-required) with
// a certificate made once with `vordad cert`, and every data source of
// OdbcConfig gets Encrypt and that certificate as its TLSCAFile.
#pragma once

#include <string>

namespace vtest {

// VORDO_TEST_TLS, or null when it is unset or empty.
const char* TestTlsMode();

struct ServerCertificate {
    std::string certificate;  // PEM file: the server's and the trusted one
    std::string key;
    std::string failure;  // why vordad cert failed; empty when it worked
};

// Made on first use in a directory that lasts the process, for localhost
// and 127.0.0.1.
const ServerCertificate& VordadCertificate();

}  // namespace vtest
