// TlsLink: the client side of TLS over a connected socket, for
// ClibConnection. The socket is non-blocking while a link runs on it, so
// that every handshake, read and write waits in poll for no longer than the
// deadline leaves, however the peer trickles its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/memory.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_method_st BIO_METHOD;

namespace vordo {

// The data source key Encrypt.
enum class TlsMode : uint8_t { kOff, kEncrypt, kVerify };

struct TlsSettings {
    TlsMode mode = TlsMode::kOff;
    // PEM file of the certificates Verify trusts; null or empty: the
    // system's default store.
    const char* caFile = nullptr;
};

// No, Yes or Verify in any case; empty is No. False for any other text.
bool ParseTlsMode(const char* text, TlsMode& mode);
const char* TlsModeName(TlsMode mode);

class TlsLink : public Allocated {
public:
    TlsLink() = default;
    ~TlsLink();
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    enum Outcome : uint8_t { kReady, kNoMemory, kTimedOut, kFailed };
    // The handshake on fd with host (a name or a dotted address: SNI and
    // Verify's name check). deadline: monotonic milliseconds, 0 for none.
    // On failure reason holds why.
    Outcome Start(int fd, const char* host, const TlsSettings& settings, int64_t deadline, char* reason, size_t size);
    // As recv and send on a blocking socket: bytes moved (Write: all of
    // them), 0 at the end of the stream (Read), -1 with errno set: EAGAIN
    // once the deadline passed, ECONNABORTED for a TLS error (traced).
    long Read(void* buffer, uint32_t length, int64_t deadline);
    long Write(const void* buffer, uint32_t length, int64_t deadline);
    // Sends close_notify if it can go at once; never waits.
    void Close();

private:
    // A reference to the context for settings, made or shared.
    static Outcome SharedContext(const TlsSettings& settings, SSL_CTX*& context, char* reason, size_t size);
    // Waits for what OpenSSL asked for (error: SSL_get_error's answer);
    // false with errno set when it cannot be had.
    bool Wait(int error, int64_t deadline);

    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    BIO_METHOD* method_ = nullptr;
    int fd_ = -1;
};

// Milliseconds of CLOCK_MONOTONIC.
int64_t MonotonicMilliseconds();

}  // namespace vordo
