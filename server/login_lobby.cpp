/*
 * Polls waiting connections on one thread and ends each by handing it to a session, refusing it or
 * closing it. Admit queues a connection under the mutex and writes a byte to a pipe; Loop wakes,
 * moves the queue into a vector of its own, polls, and has Step drive whatever is ready. A stage
 * method returns true when the connection ends: either it has closed it itself, leaving fd at -1,
 * or Finish acts on the result it gave. The mutex covers the queue, the stop flag, the count and
 * one throttle; sockets are read without it.
 */
#include "login_lobby.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "wire/little_endian.h"

namespace vordad {

namespace {

// A TLS connection begins with a handshake record, content type 22. The
// login block begins with 'L' (LoginBlockWellFormed refuses any other
// first byte), so the two can never be taken for each other.
constexpr uint8_t kTlsHandshakeRecord = 0x16;
static_assert(kTlsHandshakeRecord != 'L', "the login block must not begin like a TLS record");

// Asks the socket itself, so it must run while the descriptor is open: callers log the peer before
// they call Close.
std::string PeerOf(int fd) {
    struct sockaddr_in peer = {};
    socklen_t size = sizeof peer;
    char text[INET_ADDRSTRLEN] = "?";
    if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &size) != 0)
        return "an unknown peer";
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

}  // namespace

// A context that is not loaded becomes null here, so the rest tests the pointer alone. The log and
// the context must outlive the lobby, whose thread uses them until Stop.
LoginLobby::LoginLobby(ServerLog& log, int loginTimeoutSeconds, size_t maxWaiting, Start start, const TlsContext* tls,
                       bool tlsRequired)
    : log_(log),
      timeout_(std::chrono::seconds(loginTimeoutSeconds)),
      maxWaiting_(maxWaiting),
      start_(std::move(start)),
      tls_(tls && tls->Loaded() ? tls : nullptr),
      tlsRequired_(tlsRequired) {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    // Started last, once the pipe exists, because Loop polls it from its first pass.
    thread_ = std::thread([this] { Loop(); });
}

LoginLobby::~LoginLobby() {
    // The thread polls the pipe, so it must have ended before the descriptors are closed.
    Stop();
    for (int fd : wakePipe_)
        if (fd >= 0)
            close(fd);
}

void LoginLobby::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that an Admit running alongside either has queued its connection
        // already, to be closed below, or sees the flag and turns it away.
        stopping_ = true;
    }
    char c = 's';
    ssize_t ignored = write(wakePipe_[1], &c, 1);
    (void)ignored;
    // A second call, as from the destructor after an explicit Stop, finds nothing to join and an
    // empty queue.
    if (thread_.joinable())
        thread_.join();
    // Loop closes what it had taken over; what was queued after its last pass is still here.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Waiting& w : incoming_)
        Close(w);
    incoming_.clear();
}

void LoginLobby::Admit(int fd, uint64_t session, bool fromLoopback) {
    bool admitted = false;
    bool logNow = false;
    unsigned long long missed = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_ < maxWaiting_ && wakePipe_[1] >= 0 && !stopping_) {
            // One blocking read would hold up every other connection on the thread.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            // The deadline is fixed at admission and covers handshake and block together; bytes
            // trickling in do not extend it.
            Waiting w{fd,
                      session,
                      fromLoopback,
                      Clock::now() + timeout_,
                      0,
                      tls_ ? Stage::FirstByte : Stage::Block,
                      nullptr,
                      POLLIN,
                      {}};
            incoming_.push_back(w);
            ++waiting_;
            admitted = true;
        } else {
            logNow = closed_.Due(missed);
        }
    }
    if (!admitted) {
        if (logNow)
            log_.Line(
                "session %llu: closed at once: %zu connections wait for their login block (%llu more closed "
                "since the last line)",
                static_cast<unsigned long long>(session), maxWaiting_, missed);
        close(fd);
        return;
    }
    // Written after the entry is queued, so a woken Loop finds it. If the pipe is full the write
    // fails, but the bytes already in it wake the thread just as well.
    char c = 'w';
    ssize_t ignored = write(wakePipe_[1], &c, 1);
    (void)ignored;
}

// Leaves null and -1 behind, so a repeated call does nothing; Loop takes fd -1 as the sign that
// the entry has ended.
void LoginLobby::Close(Waiting& w) {
    if (w.tls)
        SSL_free(w.tls);
    w.tls = nullptr;
    if (w.fd >= 0)
        close(w.fd);
    w.fd = -1;
}

void LoginLobby::Finish(Waiting& w, ReadResult how) {
    unsigned long long n = w.session;
    // In this stage a result other than Ok comes from the deadline, since Handshake logs and
    // closes its own failures.
    if (how != ReadResult::Ok && w.stage == Stage::Handshake) {
        log_.Line("session %llu: TLS handshake with %s failed: %s", n, PeerOf(w.fd).c_str(),
                  how == ReadResult::Late ? "not finished before the login deadline" : ReadResultText(how));
        Close(w);
        return;
    }
    if (how != ReadResult::Ok) {
        log_.Line("session %llu: no login block: %s", n, ReadResultText(how));
        Close(w);
        return;
    }
    // A plain session reads on in blocking mode, with its own timeouts; a
    // TLS one polls for each wait.
    if (!w.tls)
        fcntl(w.fd, F_SETFL, fcntl(w.fd, F_GETFL) & ~O_NONBLOCK);
    // On true the session owns descriptor and TLS state, so both are cleared without closing. On
    // false they are still ours, for the busy reply. The block pointer holds for the call alone:
    // Loop later overwrites or drops the entry.
    if (start_(w.fd, w.tls, w.session, w.fromLoopback, w.block, w.deadline)) {
        w.tls = nullptr;
        w.fd = -1;
        return;
    }
    uint8_t reply[2];
    vordo::StoreU16(reply, static_cast<uint16_t>(kLoginServerBusy));
    if (w.tls) {
        ERR_clear_error();
        SSL_write(w.tls, reply, sizeof reply);  // non-blocking: sent or not, never waited for
        ERR_clear_error();
    } else {
        // The plain socket was just put back into blocking mode, hence MSG_DONTWAIT; MSG_NOSIGNAL
        // keeps a vanished peer from raising SIGPIPE.
        ssize_t ignored = send(w.fd, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
    }
    log_.Line("session %llu: login refused with %d: too many sessions", n, kLoginServerBusy);
    Close(w);
}

bool LoginLobby::FirstByte(Waiting& w, ReadResult& how) {
    uint8_t first = 0;
    // Peeking leaves the byte in the socket, so that SSL_accept or ReadBlock still reads the
    // stream from its start.
    ssize_t r = recv(w.fd, &first, 1, MSG_PEEK);
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return false;
    if (r <= 0) {
        how = r == 0 ? ReadResult::Closed : ReadResult::Failed;
        return true;
    }
    if (first == kTlsHandshakeRecord) {
        w.tls = tls_->Accepting(w.fd);
        if (!w.tls) {
            log_.Line("session %llu: TLS from %s refused: %s", static_cast<unsigned long long>(w.session),
                      PeerOf(w.fd).c_str(), TlsErrorText("out of memory").c_str());
            Close(w);
            return true;
        }
        w.stage = Stage::Handshake;
        return Handshake(w, how);
    }
    if (tlsRequired_) {
        unsigned long long missed = 0;
        if (plainRefused_.Due(missed))
            log_.Line("session %llu: plain connection from %s closed: TLS is required (%llu more since the last line)",
                      static_cast<unsigned long long>(w.session), PeerOf(w.fd).c_str(), missed);
        Close(w);
        return true;
    }
    w.stage = Stage::Block;
    return ReadBlock(w, how);
}

bool LoginLobby::Handshake(Waiting& w, ReadResult& how) {
    // OpenSSL's error queue belongs to the thread, which serves all connections here, and
    // SSL_get_error looks into it: an entry left by another connection would be taken for this
    // one's.
    ERR_clear_error();
    int rc = SSL_accept(w.tls);
    if (rc == 1) {
        log_.Line("session %llu: TLS %s, %s", static_cast<unsigned long long>(w.session), SSL_get_version(w.tls),
                  SSL_get_cipher_name(w.tls));
        w.stage = Stage::Block;
        w.events = POLLIN;
        // The client's first bytes may have come with its last handshake
        // record: OpenSSL holds them, no poll would show them.
        return ReadBlock(w, how);
    }
    int e = SSL_get_error(w.tls, rc);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        // The handshake may need to send before it can read; polling for input alone would then
        // wait until the deadline. The next Step calls SSL_accept again to resume.
        w.events = e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
        return false;
    }
    std::string reason = TlsErrorText(e == SSL_ERROR_SYSCALL ? "the connection failed" : "protocol error");
    log_.Line("session %llu: TLS handshake with %s failed: %s", static_cast<unsigned long long>(w.session),
              PeerOf(w.fd).c_str(), reason.c_str());
    // No alert of our own after a fatal error: the peer sees the close.
    Close(w);
    return true;
}

// Resumable: got counts the bytes stored so far. After 10 bytes, the next read writes at block +
// 10 and asks for 10 fewer than the whole.
bool LoginLobby::ReadBlock(Waiting& w, ReadResult& how) {
    // Never more than the block: what follows is the session's.
    while (w.got < sizeof w.block) {
        if (w.tls) {
            ERR_clear_error();
            int r = SSL_read(w.tls, w.block + w.got, static_cast<int>(sizeof w.block - w.got));
            if (r > 0) {
                w.got += static_cast<size_t>(r);
                // Reads on until OpenSSL wants the socket, as decrypted bytes it still holds would
                // not show in a poll.
                continue;
            }
            int e = SSL_get_error(w.tls, r);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                w.events = e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
                return false;
            }
            ERR_clear_error();
            // An orderly end after part of the block is Dropped, one before its first byte Closed.
            how = e == SSL_ERROR_ZERO_RETURN ? (w.got ? ReadResult::Dropped : ReadResult::Closed) : ReadResult::Failed;
            return true;
        }
        ssize_t r = recv(w.fd, w.block + w.got, sizeof w.block - w.got, 0);
        if (r > 0) {
            w.got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return false;
        how = r == 0 ? (w.got ? ReadResult::Dropped : ReadResult::Closed) : ReadResult::Failed;
        return true;
    }
    how = ReadResult::Ok;
    return true;
}

bool LoginLobby::Step(Waiting& w, ReadResult& how) {
    switch (w.stage) {
    case Stage::FirstByte: return FirstByte(w, how);
    case Stage::Handshake: return Handshake(w, how);
    case Stage::Block: return ReadBlock(w, how);
    }
    return false;
}

void LoginLobby::Loop() {
    std::vector<Waiting> waiting;
    std::vector<struct pollfd> fds;
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
            waiting.insert(waiting.end(), incoming_.begin(), incoming_.end());
            incoming_.clear();
        }
        // Slot 0 is the pipe and connection i sits in slot i + 1, so waiting must keep its order
        // until all have been stepped.
        fds.assign(1, {wakePipe_[0], POLLIN, 0});
        auto now = Clock::now();
        int timeout = -1;
        for (const Waiting& w : waiting) {
            fds.push_back({w.fd, w.events, 0});
            // The cast cuts off fractions, so one is added: 0.4 ms left becomes 1, not a zero
            // timeout that would spin until the deadline. The nearest deadline sets the wait; with
            // no connections it stays -1, without limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now).count() + 1;
            if (timeout < 0 || left < timeout)
                timeout = left < 0 ? 0 : static_cast<int>(left);
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            // Empties the non-blocking pipe, or poll would return at once on every pass; many
            // wake-ups may collapse into one.
            while (read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        now = Clock::now();
        size_t ended = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            ReadResult how = ReadResult::Ok;
            // Errors and hang-ups also set revents, and the read then tells which it was. The fd
            // test skips connections a stage has already closed and logged.
            if (fds[i + 1].revents && Step(w, how) && w.fd >= 0)
                Finish(w, how);
            // Checked after the step, so a block completed in this very pass is still accepted.
            if (w.fd >= 0 && now >= w.deadline)
                Finish(w, ReadResult::Late);
            if (w.fd < 0)
                ++ended;
        }
        if (ended) {
            // Moves the survivors forward in order: with A and C ended, A B C D becomes B D.
            // Dropped entries need no cleanup, as their descriptors are already closed or handed
            // on.
            size_t kept = 0;
            for (Waiting& w : waiting)
                if (w.fd >= 0)
                    waiting[kept++] = w;
            waiting.resize(kept);
            std::lock_guard<std::mutex> lock(mutex_);
            // Ended connections give up their places here, after the pass, and Admit can then fill
            // them.
            waiting_ -= ended;
        }
    }
    for (Waiting& w : waiting)
        Close(w);
}

}  // namespace vordad
