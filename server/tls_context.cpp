#include "tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace vordad {

std::string TlsErrorText(const char* fallback) {
    std::string text;
    unsigned long e;
    while ((e = ERR_get_error()) != 0) {
        char one[256];
        ERR_error_string_n(e, one, sizeof one);
        if (!text.empty())
            text += "; ";
        text += one;
    }
    return text.empty() ? fallback : text;
}

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

bool TlsContext::Load(const std::string& certFile, const std::string& keyFile, std::string& error) {
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "cannot set up TLS: " + TlsErrorText("out of memory");
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                                 SSL_OP_IGNORE_UNEXPECTED_EOF);
    // (A close without close_notify reads as a close: every message is
    // length-prefixed, so a cut is seen as a dropped frame all the same.)
    // Buffers go back while a connection is idle: many waiting logins or
    // idle sessions cost little. Partial writes let the send deadline see
    // progress record by record.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE);
    // A client comes back as a new session; no state is kept between them.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx, 0);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
        error = "cannot use the TLS certificate " + certFile + ": " + TlsErrorText("unreadable");
        SSL_CTX_free(ctx);
        return false;
    }
    if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        unsigned long last = ERR_peek_last_error();
        bool mismatch = ERR_GET_LIB(last) == ERR_LIB_X509 && ERR_GET_REASON(last) == X509_R_KEY_VALUES_MISMATCH;
        error = mismatch ? "the TLS key " + keyFile + " does not belong to the certificate " + certFile
                         : "cannot use the TLS key " + keyFile + ": " + TlsErrorText("unreadable");
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return false;
    }
    if (SSL_CTX_check_private_key(ctx) != 1) {
        ERR_clear_error();
        error = "the TLS key " + keyFile + " does not belong to the certificate " + certFile;
        SSL_CTX_free(ctx);
        return false;
    }
    ctx_ = ctx;
    return true;
}

ssl_st* TlsContext::Accepting(int fd) const {
    SSL* ssl = SSL_new(ctx_);
    if (!ssl)
        return nullptr;
    if (SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        return nullptr;
    }
    SSL_set_accept_state(ssl);
    return ssl;
}

}  // namespace vordad
