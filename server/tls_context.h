// The server's TLS settings, loaded once at start: its certificate and key,
// TLS 1.2 or later, OpenSSL's default ciphers, no renegotiation and no
// compression. Every TLS connection is an SSL object made from it.
#pragma once

#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace vordad {

class TlsContext {
public:
    TlsContext() = default;
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // Loads the certificate chain and its key; false with the reason when
    // a file cannot be read or parsed, or the key is not the certificate's.
    bool Load(const std::string& certFile, const std::string& keyFile, std::string& error);
    bool Loaded() const { return ctx_ != nullptr; }
    // A server end for the accepted socket (non-blocking or not, as it is);
    // null when OpenSSL has no memory for it.
    ssl_st* Accepting(int fd) const;

private:
    ssl_ctx_st* ctx_ = nullptr;
};

// OpenSSL's queued errors as one text (and the queue emptied); fallback
// when it is empty.
std::string TlsErrorText(const char* fallback);

}  // namespace vordad
