// Certificates for the TLS tests, made in the test process with OpenSSL:
// a CA, a leaf it signed for localhost and 127.0.0.1, a leaf it signed for
// another name, and a self-signed stranger for localhost and 127.0.0.1.
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace vtest {

struct PemPair {
    std::string certificate;
    std::string key;
};

struct TestCertificates {
    PemPair ca;
    PemPair leaf;       // DNS:localhost, IP:127.0.0.1, signed by ca
    PemPair otherName;  // DNS:other.invalid, signed by ca
    PemPair stranger;   // DNS:localhost, IP:127.0.0.1, self-signed
};

// Made once per process; every test shares them.
const TestCertificates& Certificates();

// A server context presenting pair (TLS 1.2 and later); null on failure.
SSL_CTX* ServerContext(const PemPair& pair);

}  // namespace vtest
