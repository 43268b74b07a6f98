/*
 * Drives an OpenSSL client over two memory buffers and moves the encrypted bytes between them and
 * the socket itself, so that their pace stays under its control. OpenSSL reads from in_ and writes
 * to out_; Fill puts what the socket delivers into in_, and Flush empties out_ onto the socket.
 * Handshake and Read therefore alternate between OpenSSL and the socket until OpenSSL stops asking
 * for more input. Write and Read expect Handshake to have succeeded, except that Read after an
 * unfinished handshake hands over raw socket bytes.
 */
#include "client/tls_link.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace vtest {

TlsLink::TlsLink(int fd, const std::string& caFile, const std::string& host) : fd_(fd) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_)
        return;
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // Without SSL_VERIFY_PEER an OpenSSL client goes on with the handshake whatever certificate
    // the server shows, which is what an empty caFile asks for.
    if (!caFile.empty()) {
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr);
    }
    ssl_ = SSL_new(ctx_);
    in_ = BIO_new(BIO_s_mem());
    out_ = BIO_new(BIO_s_mem());
    if (!ssl_ || !in_ || !out_)
        return;
    // From here ssl_ owns both buffers, so the destructor frees them through SSL_free alone. The
    // socket stays the caller's to close.
    SSL_set_bio(ssl_, in_, out_);
    SSL_set_tlsext_host_name(ssl_, host.c_str());
    if (!caFile.empty())
        SSL_set1_host(ssl_, host.c_str());
    SSL_set_connect_state(ssl_);
}

TlsLink::~TlsLink() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
}

bool TlsLink::Fail(const char* what) {
    // The queue's oldest entry is the one reported; ERR_clear_error below drops the rest, so that
    // a later failure does not report them as its own.
    unsigned long e = ERR_get_error();
    error_ = what;
    if (e) {
        char text[256];
        ERR_error_string_n(e, text, sizeof text);
        error_ += std::string(": ") + text;
    }
    if (ssl_ && SSL_get_verify_result(ssl_) != X509_V_OK)
        error_ += std::string(" (") + X509_verify_cert_error_string(SSL_get_verify_result(ssl_)) + ")";
    ERR_clear_error();
    return false;
}

bool TlsLink::Flush() {
    char chunk[16384];
    int n;
    // The inner loop repeats because send may take fewer bytes than offered.
    while ((n = BIO_read(out_, chunk, sizeof chunk)) > 0) {
        size_t step = trickleMs_ > 0 ? 1 : static_cast<size_t>(n);
        for (int done = 0; done < n;) {
            ssize_t w = send(fd_, chunk + done, step, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            done += static_cast<int>(w);
            if (trickleMs_ > 0)  // what Trickle asks for: a slow client
                std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs_));
        }
    }
    return true;
}

bool TlsLink::Fill() {
    char chunk[16384];
    ssize_t r = recv(fd_, chunk, sizeof chunk, 0);
    if (r <= 0)
        return false;
    return BIO_write(in_, chunk, static_cast<int>(r)) == r;
}

bool TlsLink::Handshake() {
    if (!ssl_)
        return Fail("no TLS");
    while (true) {
        int rc = SSL_do_handshake(ssl_);
        // Flushed before rc is judged: the client's last handshake message, or an alert about a
        // bad certificate, may still lie in out_ and has to reach the server.
        if (!Flush())
            return Fail("the connection failed");
        if (rc == 1)
            return true;
        if (SSL_get_error(ssl_, rc) != SSL_ERROR_WANT_READ)
            return Fail("the handshake failed");
        if (!Fill())
            return Fail("the server closed the connection in the handshake");
    }
}

bool TlsLink::SendClientHello() {
    if (!ssl_)
        return Fail("no TLS");
    // With nothing in in_ yet, this call writes the ClientHello to out_ and then wants input, so
    // its result is no failure to report.
    SSL_do_handshake(ssl_);
    ERR_clear_error();
    return Flush();
}

bool TlsLink::TakeClientHello(std::string& bytes) {
    if (!ssl_)
        return false;
    SSL_do_handshake(ssl_);
    ERR_clear_error();
    char chunk[16384];
    int n;
    while ((n = BIO_read(out_, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(n));
    return !bytes.empty();
}

std::string ClientHelloBytes() {
    // The descriptor -1 is never used here, since TakeClientHello drains out_ itself and touches
    // no socket.
    TlsLink link(-1, "", "localhost");
    std::string bytes;
    link.TakeClientHello(bytes);
    return bytes;
}

bool TlsLink::Write(const void* bytes, size_t n) {
    if (n == 0)
        return true;
    if (SSL_write(ssl_, bytes, static_cast<int>(n)) != static_cast<int>(n))
        return Fail("write");
    return Flush();
}

long TlsLink::Read(void* buffer, size_t n) {
    // A handshake left unfinished on purpose stays so: the raw bytes.
    if (!SSL_is_init_finished(ssl_))
        return recv(fd_, buffer, n, 0);
    while (true) {
        int r = SSL_read(ssl_, buffer, static_cast<int>(n));
        if (r > 0)
            return r;
        int e = SSL_get_error(ssl_, r);
        if (e == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (e != SSL_ERROR_WANT_READ) {
            Fail("read");
            return -1;
        }
        // SSL_read can also produce output, such as the answer to a key update, which must leave
        // before waiting in recv.
        if (!Flush())
            return -1;
        // The socket's close reads as the end, as for plain TCP.
        char chunk[16384];
        ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0)
            return got;
        BIO_write(in_, chunk, static_cast<int>(got));
    }
}

}  // namespace vtest
