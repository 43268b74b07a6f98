// The client's end of TLS for the server tests, over memory buffers that
// this class moves to and from the socket itself: so that a test can send
// the encrypted bytes at the pace it wants (one at a time, or a first
// flight and then nothing).
#pragma once

#include <string>

struct ssl_st;
struct ssl_ctx_st;
struct bio_st;

namespace vtest {

class TlsLink {
public:
    // caFile empty: the server's certificate is not checked; otherwise its
    // chain against caFile and its name against host.
    TlsLink(int fd, const std::string& caFile, const std::string& host);
    ~TlsLink();
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    // The whole handshake; false with Error() saying why.
    bool Handshake();
    // The client's first flight only.
    bool SendClientHello();
    // The same, into bytes instead of onto the socket.
    bool TakeClientHello(std::string& bytes);
    // Like send and recv: false, or 0 bytes at the server's close.
    bool Write(const void* bytes, size_t n);
    long Read(void* buffer, size_t n);
    // The encrypted bytes leave one at a time, ms apart.
    void Trickle(int ms) { trickleMs_ = ms; }
    const std::string& Error() const { return error_; }

private:
    bool Flush();
    bool Fill();
    bool Fail(const char* what);

    int fd_;
    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
    bio_st* in_ = nullptr;   // what came from the server, owned by ssl_
    bio_st* out_ = nullptr;  // what goes to it, owned by ssl_
    int trickleMs_ = 0;
    std::string error_;
};

// A client's first flight, as it would go on the wire.
std::string ClientHelloBytes();

}  // namespace vtest
