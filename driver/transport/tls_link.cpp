/*
 * Runs a client TLS session over a socket the caller has already connected, using OpenSSL with its
 * own socket BIO. Start takes a context from a process-wide cache, builds the session, makes the
 * socket non-blocking and completes the handshake; Read and Write then transfer data. All three
 * retry through Wait, which polls until the socket is ready or the deadline passes. Failed reads
 * and writes leave their cause in errno, with EAGAIN marking a passed deadline. The socket stays
 * the caller's: the destructor makes it blocking again but does not close it, so it should run
 * while the descriptor is still open.
 */
#include "transport/tls_link.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "base/trace.h"

namespace vordo {

namespace {

// Once per process, whichever thread connects first. No atexit handler:
// the driver may be unloaded long before the process ends.
bool InitialiseOpenSsl() {
    // The result is remembered with the flag: a failed initialisation is not tried again, and
    // later callers get the same false.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        ready =
            OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                             nullptr) == 1;
    });
    return ready;
}

// Start needs the distinction twice: an address is not sent as the server name, and it is checked
// against the certificate's IP entries instead of its host names.
bool IsAddress(const char* host) {
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, host, &v4) == 1 || inet_pton(AF_INET6, host, &v6) == 1;
}

// The first error OpenSSL queued, or fallback; the queue is emptied, so
// that it says nothing about a later connection of this thread.
void TakeOpenSslError(char* out, size_t size, const char* fallback) {
    // Takes the oldest error, which is usually the cause; later ones are dropped by the clear
    // below.
    unsigned long code = ERR_get_error();
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        // "error:0A000086:SSL routines::certificate verify failed": the reason.
        const char* reason = strrchr(text, ':');
        snprintf(out, size, "%s", reason && reason[1] ? reason + 1 : text);
    } else {
        snprintf(out, size, "%s", fallback);
    }
    ERR_clear_error();
}

// OpenSSL's socket BIO writes with write(): a peer gone away would raise
// SIGPIPE in the application. This one sends with MSG_NOSIGNAL.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// The retry flag is what makes SSL_get_error answer SSL_ERROR_WANT_WRITE. Without it a full socket
// buffer would look like a broken connection, and the callers would give up instead of waiting.
int BioWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    ssize_t n = send(SocketOf(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

// Mirrors BioWrite; a result of 0, the peer's close, gets no retry flag and so reaches OpenSSL as
// end of stream.
int BioRead(BIO* bio, char* data, int length) {
    BIO_clear_retry_flags(bio);
    ssize_t n = recv(SocketOf(bio), data, static_cast<size_t>(length), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// OpenSSL flushes the BIO during the handshake and takes 0 as a failure, so the flush must report
// success although nothing is buffered here. Other commands are answered as unsupported.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// A BIO not marked initialised refuses reads and writes. No destroy callback is registered, so
// freeing the BIO leaves the socket open.
int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

// A context is made once for each mode and CA file and shared by the
// connections that use them (a context is safe to share once set up):
// reading the system's store takes some 17 ms. A CA file that changed on
// disk (time, size or inode) is read again.
class ContextCache {
public:
    ~ContextCache() {
        bool held = false;
        // With no context held OpenSSL is not touched at all; the OPENSSL_init_crypto call below
        // could otherwise initialise it just for this check.
        for (const Entry& e : entries_)
            held = held || e.context;
        // At exit OpenSSL may have been cleaned up first (by an application
        // that set it up after the driver was loaded): then nothing is left
        // to free, and freeing would touch what is gone.
        if (!held || OPENSSL_init_crypto(0, nullptr) != 1)
            return;
        for (Entry& e : entries_)
            SSL_CTX_free(e.context);
    }
    // A reference to the context for settings, or null (reason set).
    SSL_CTX* Get(const TlsSettings& settings, char* reason, size_t size, bool& noMemory);

private:
    // A null context marks a free entry. An empty caFile stands for the system store or for a mode
    // that reads no CA file; file then stays all zero.
    struct Entry {
        SSL_CTX* context = nullptr;
        TlsMode mode = TlsMode::kOff;
        char caFile[512] = {};
        struct stat file = {};
    };
    // Without a CA file both sides are zero and compare equal, so a context made from the system
    // store is not read again while it stays cached.
    static bool SameFile(const struct stat& a, const struct stat& b) {
        return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    }
    static SSL_CTX* Make(const TlsSettings& settings, char* reason, size_t size, bool& noMemory);

    std::mutex mutex_;
    Entry entries_[4];
    unsigned next_ = 0;  // the entry replaced when all are taken
};

// Returns a new context whose single reference belongs to the caller, or null with reason set.
// noMemory is raised just for a failed SSL_CTX_new, so that a CA file that cannot be loaded counts
// as an ordinary failure.
SSL_CTX* ContextCache::Make(const TlsSettings& settings, char* reason, size_t size, bool& noMemory) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) {
        noMemory = true;
        TakeOpenSslError(reason, size, "no memory for the TLS context");
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // A peer that closes without close_notify ends the stream as a plain
    // close does; the protocol's framing finds a reply cut short.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Without verification the handshake goes on whatever certificate the server shows: the
    // traffic is encrypted, but the server's identity is not established.
    if (settings.mode != TlsMode::kVerify) {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
        return context;
    }
    // This makes an untrusted chain fail the handshake. The host name is not part of the shared
    // context; Start adds it to each session.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    bool file = settings.caFile && settings.caFile[0];
    bool loaded = file ? SSL_CTX_load_verify_locations(context, settings.caFile, nullptr) == 1
                       : SSL_CTX_set_default_verify_paths(context) == 1;
    if (!loaded) {
        char why[200];
        TakeOpenSslError(why, sizeof why, "cannot be read");
        snprintf(reason, size, "TLSCAFile %s: %s", file ? settings.caFile : "(system store)", why);
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

SSL_CTX* ContextCache::Get(const TlsSettings& settings, char* reason, size_t size, bool& noMemory) {
    // The CA file counts for Verify alone. Dropping it otherwise lets connections that differ just
    // in an unused path share one entry.
    const char* caFile = settings.mode == TlsMode::kVerify && settings.caFile ? settings.caFile : "";
    if (strlen(caFile) >= sizeof Entry::caFile) {
        snprintf(reason, size, "TLSCAFile: the path is too long");
        return nullptr;
    }
    // Taken before the file is loaded: if the file is replaced in between, the entry keeps the old
    // status, the next call sees a difference and the file is read again.
    struct stat file = {};
    if (caFile[0] && stat(caFile, &file) != 0) {
        snprintf(reason, size, "TLSCAFile %s: %s", caFile, strerror(errno));
        return nullptr;
    }
    // Held while a context is made too, so threads that connect together wait for one load instead
    // of each reading the same store.
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* slot = nullptr;
    for (Entry& e : entries_) {
        if (e.context && e.mode == settings.mode && strcmp(e.caFile, caFile) == 0) {
            if (SameFile(e.file, file)) {
                // The caller's reference must be taken under the lock; otherwise another thread
                // could replace the entry and free the context first.
                SSL_CTX_up_ref(e.context);
                return e.context;
            }
            slot = &e;  // the file changed: read it again into this entry
        }
    }
    // On failure the entries are left as they were, so an outdated one stays in place and the next
    // call tries the file again.
    SSL_CTX* context = Make(settings, reason, size, noMemory);
    if (!context)
        return nullptr;
    // An outdated entry is reused first, then a free one, then the next in turn. With four entries
    // taken and next_ at 0, a fifth combination replaces entry 0, a sixth entry 1, and so on
    // round.
    if (!slot) {
        for (Entry& e : entries_)
            if (!slot && !e.context)
                slot = &e;
        if (!slot)
            slot = &entries_[next_++ % 4];
    }
    SSL_CTX_free(slot->context);  // connections using it hold their own reference
    slot->context = context;
    slot->mode = settings.mode;
    memcpy(slot->caFile, caFile, strlen(caFile) + 1);
    slot->file = file;
    // SSL_CTX_new's reference stays with the cache; this second one is the caller's, released in
    // ~TlsLink.
    SSL_CTX_up_ref(context);
    return context;
}

// Freed when the driver is unloaded: OpenSSL itself is never cleaned up.
ContextCache g_contexts;

// Changes the one flag and keeps the others the descriptor already had.
bool SetNonBlocking(int fd, bool on) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

// Tells apart the two ways Get returns null, so that a lack of memory is not reported as a bad
// setting.
TlsLink::Outcome TlsLink::SharedContext(const TlsSettings& settings, SSL_CTX*& context, char* reason, size_t size) {
    bool noMemory = false;
    context = g_contexts.Get(settings, reason, size, noMemory);
    return context ? kReady : noMemory ? kNoMemory : kFailed;
}

// Unaffected by changes to the wall clock, so deadlines computed from it hold. 12 s and 345678901
// ns give 12345.
int64_t MonotonicMilliseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Null or empty text means kOff. Text that is not recognised returns false and leaves mode
// untouched.
bool ParseTlsMode(const char* text, TlsMode& mode) {
    if (!text || !*text || strcasecmp(text, "no") == 0)
        mode = TlsMode::kOff;
    else if (strcasecmp(text, "yes") == 0)
        mode = TlsMode::kEncrypt;
    else if (strcasecmp(text, "verify") == 0)
        mode = TlsMode::kVerify;
    else
        return false;
    return true;
}

const char* TlsModeName(TlsMode mode) {
    return mode == TlsMode::kVerify ? "Verify" : mode == TlsMode::kEncrypt ? "Yes" : "No";
}

// The session goes first because its BIO still uses method_. The free functions accept null, so
// this also cleans up after a Start that failed at any step.
TlsLink::~TlsLink() {
    SSL_free(ssl_);  // and the BIO it owns
    SSL_CTX_free(context_);
    BIO_meth_free(method_);
    if (fd_ != -1)
        SetNonBlocking(fd_, false);
}

// Call it once per object: a second call would overwrite the pointers without freeing them.
// Failure paths simply return, since what was made so far sits in members the destructor frees. A
// deadline of 0 means none.
TlsLink::Outcome TlsLink::Start(int fd, const char* host, const TlsSettings& settings, int64_t deadline, char* reason,
                                size_t size) {
    fd_ = fd;
    if (!InitialiseOpenSsl() || !ForeignAllocationAllowed()) {
        snprintf(reason, size, "no memory for the TLS context");
        return kNoMemory;
    }
    Outcome made = SharedContext(settings, context_, reason, size);
    if (made != kReady)
        return made;
    BIO* bio = nullptr;
    // The order matters: each object is stored in its member before the next step can fail, and
    // the BIO, held in a local, comes last so that nothing can fail before SSL_set_bio takes it
    // over.
    if (!ForeignAllocationAllowed() || !(ssl_ = SSL_new(context_)) ||
        !(method_ = BIO_meth_new(BIO_TYPE_SOCKET, "vordo socket")) || !BIO_meth_set_write(method_, BioWrite) ||
        !BIO_meth_set_read(method_, BioRead) || !BIO_meth_set_ctrl(method_, BioControl) ||
        !BIO_meth_set_create(method_, BioCreate) || !(bio = BIO_new(method_))) {
        TakeOpenSslError(reason, size, "no memory for the TLS session");
        return kNoMemory;
    }
    // The descriptor itself travels in the data pointer; SocketOf converts it back.
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    SSL_set_bio(ssl_, bio, bio);
    bool address = IsAddress(host);
    // The name lets a server with several certificates pick the right one. The extension is
    // defined for host names, not for address literals.
    if (!address && host[0] && SSL_set_tlsext_host_name(ssl_, host) != 1) {
        TakeOpenSslError(reason, size, "the host name cannot be sent");
        return kFailed;
    }
    // A trusted chain alone would accept a certificate issued for some other host; this ties it to
    // the host asked for. The flag refuses wildcards that cover part of a label, such as "db*",
    // while a whole-label "*" still matches.
    if (settings.mode == TlsMode::kVerify) {
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        int set = address ? X509_VERIFY_PARAM_set1_ip_asc(param, host) : X509_VERIFY_PARAM_set1_host(param, host, 0);
        if (set != 1) {
            TakeOpenSslError(reason, size, "the host name cannot be checked");
            return kFailed;
        }
    }
    // From here OpenSSL's calls return instead of blocking, which leaves the waiting to Wait and
    // its deadline.
    if (!SetNonBlocking(fd, true)) {
        snprintf(reason, size, "fcntl: %s", strerror(errno));
        return kFailed;
    }
    for (;;) {
        // SSL_get_error also looks at this thread's error queue; an old entry would make a mere
        // would-block look like a protocol failure.
        ERR_clear_error();
        int rc = SSL_connect(ssl_);
        if (rc == 1)
            break;
        int error = SSL_get_error(ssl_, rc);
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && Wait(error, deadline))
            continue;
        // Reached when Wait gave up: it sets errno to EAGAIN for a passed deadline, while a failed
        // poll leaves its own number.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            bool late = errno == EAGAIN;
            snprintf(reason, size, "%s", late ? "timeout expired during the TLS handshake" : strerror(errno));
            return late ? kTimedOut : kFailed;
        }
        // Asked first because it names the cause, such as an expired certificate. Before a
        // certificate has been examined the result is X509_V_OK, and the branches below explain
        // the failure.
        long verified = SSL_get_verify_result(ssl_);
        if (verified != X509_V_OK) {
            snprintf(reason, size, "certificate verify failed: %s", X509_verify_cert_error_string(verified));
            ERR_clear_error();
        } else if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
            int number = errno;
            snprintf(reason, size, "%s", number ? strerror(number) : "the server closed the connection");
        } else {
            TakeOpenSslError(reason, size, "TLS handshake failed");
        }
        return kFailed;
    }
    TraceLine('N', 2, "TLS in use: %s, cipher %s", SSL_get_version(ssl_), SSL_get_cipher_name(ssl_));
    return kReady;
}

// Returns true when the TLS call should be repeated, false with errno set. What to wait for comes
// from error and not from the caller, because TLS may have to read in order to write, and the
// reverse.
bool TlsLink::Wait(int error, int64_t deadline) {
    pollfd p = {fd_, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    for (;;) {
        int wait = -1;
        if (deadline != 0) {
            // Worked out afresh on each pass, so interruptions by signals cannot stretch the
            // deadline. A poll that times out also comes back here, and the passed deadline ends
            // the loop.
            int64_t left = deadline - MonotonicMilliseconds();
            if (left <= 0) {
                errno = EAGAIN;
                return false;
            }
            wait = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
        }
        int ready = poll(&p, 1, wait);
        if (ready > 0)
            return true;  // readable, or an error the next call reports
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Returns the number of bytes read, which may be less than length, 0 at the end of the stream, or
// -1 with errno set.
long TlsLink::Read(void* buffer, uint32_t length, int64_t deadline) {
    int want = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    for (;;) {
        ERR_clear_error();
        int n = SSL_read(ssl_, buffer, want);
        if (n > 0)
            return n;
        int error = SSL_get_error(ssl_, n);
        // The peer ended the session properly with close_notify.
        if (error == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!Wait(error, deadline))
                return -1;
            continue;
        }
        // A socket failure that queued no TLS error: errno 0 is taken as end of stream, anything
        // else is passed on.
        if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
            return errno == 0 ? 0 : -1;
        char reason[200];
        TakeOpenSslError(reason, sizeof reason, "TLS failure");
        TraceLine('N', 0, "SSL_read() failed: %s", reason);
        // A TLS failure has no socket error number, so this one stands in for callers that go by
        // errno; the real reason goes to the trace.
        errno = ECONNABORTED;
        return -1;
    }
}

// Partial writes are not enabled on the context, so a positive result covers all of want. After -1
// a record may be half sent, and the session cannot go on with different data.
long TlsLink::Write(const void* buffer, uint32_t length, int64_t deadline) {
    int want = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
    for (;;) {
        ERR_clear_error();
        // OpenSSL requires a retried write to repeat the same buffer and length; neither changes
        // inside the loop.
        int n = SSL_write(ssl_, buffer, want);
        if (n > 0)
            return n;
        int error = SSL_get_error(ssl_, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            if (!Wait(error, deadline))
                return -1;
            continue;
        }
        if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
            return -1;
        char reason[200];
        TakeOpenSslError(reason, sizeof reason, "TLS failure");
        TraceLine('N', 0, "SSL_write() failed: %s", reason);
        errno = ECONNABORTED;
        return -1;
    }
}

// Sends close_notify without waiting for the peer's. It is skipped before the handshake has
// finished, when SSL_shutdown would just fail. Session and socket remain for the destructor and
// the caller to release.
void TlsLink::Close() {
    if (ssl_ && SSL_is_init_finished(ssl_)) {
        SSL_set_quiet_shutdown(ssl_, 0);
        SSL_shutdown(ssl_);  // non-blocking: sent if the socket takes it
        ERR_clear_error();
    }
}

}  // namespace vordo
