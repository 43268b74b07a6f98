#include "session/session_socket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace vordad {

namespace {

SessionSocket::Clock::duration Seconds(int n) { return std::chrono::seconds(n > 0 ? n : 0); }

struct timeval TimevalOf(SessionSocket::Clock::duration d) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    struct timeval t = {static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    return t;
}

}  // namespace

// The idle limit is the socket's receive timeout: no wait call of our own
// before each receive. A message's deadline changes it only when the
// message did not come whole in its first receive.
SessionSocket::SessionSocket(int fd, int idleTimeoutSeconds, int messageTimeoutSeconds, int sendTimeoutSeconds,
                             ssl_st* tls)
    : fd_(fd),
      idle_(Seconds(idleTimeoutSeconds)),
      message_(Seconds(messageTimeoutSeconds)),
      send_(Seconds(sendTimeoutSeconds)),
      current_(Clock::duration::zero()),
      tls_(tls) {
    if (idle_ > Clock::duration::zero())
        SetReceiveTimeout(idle_);
    if (send_ > Clock::duration::zero() && !tls_) {
        struct timeval limit = TimevalOf(send_);
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
}

SessionSocket::~SessionSocket() {
    if (!tls_)
        return;
    // Non-blocking: it never waits for a client that does not read.
    if (!tlsBroken_)
        SSL_shutdown(tls_);
    SSL_free(tls_);
    ERR_clear_error();
}

bool SessionSocket::SetReceiveTimeout(Clock::duration limit) {
    if (limit == current_)
        return true;
    if (!tls_) {
        struct timeval t = TimevalOf(limit);
        if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0)
            return false;
    }
    current_ = limit;
    return true;
}

int SessionSocket::TlsWait(int sslError, Clock::duration limit) {
    // Renegotiation is off, but a TLS 1.3 key update may make either side
    // wait for the other direction.
    struct pollfd p = {fd_, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    int ms = -1;
    if (limit > Clock::duration::zero()) {
        auto count = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
        ms = count < 1 ? 1 : count > INT_MAX ? INT_MAX : static_cast<int>(count);
    }
    return poll(&p, 1, ms);
}

// SSL_read before any wait: bytes OpenSSL holds already show on no socket.
// One SSL_read per call and a poll for each wait, never a loop inside
// OpenSSL, so that a client trickling a record byte by byte meets the
// message deadline as a plain one does.
long SessionSocket::TlsReceive(uint8_t* into, size_t room) {
    ERR_clear_error();
    int n = SSL_read(tls_, into, room > INT_MAX ? INT_MAX : static_cast<int>(room));
    if (n > 0)
        return n;
    if (SSL_get_error(tls_, n) == SSL_ERROR_ZERO_RETURN)
        return 0;
    return TlsNotDone(n, current_, EIO);
}

long SessionSocket::TlsSend(const void* from, size_t length) {
    ERR_clear_error();
    int n = SSL_write(tls_, from, length > INT_MAX ? INT_MAX : static_cast<int>(length));
    if (n > 0)
        return n;
    // Back to WriteAll after each wait, whose clock bounds the whole reply:
    // one record may take many waits.
    return TlsNotDone(n, send_, EPIPE);
}

long SessionSocket::TlsNotDone(int n, Clock::duration limit, int brokenErrno) {
    int e = SSL_get_error(tls_, n);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        int ready = TlsWait(e, limit);
        errno = ready > 0 ? EINTR : ready == 0 ? EAGAIN : errno;
        return -1;
    }
    tlsBroken_ = true;
    ERR_clear_error();
    errno = brokenErrno;
    return -1;
}

void SessionSocket::SetDeadline(Clock::time_point when) {
    hasDeadline_ = true;
    armOnByte_ = false;
    deadline_ = when;
}

void SessionSocket::BeginMessage() {
    if (!hasDeadline_)
        armOnByte_ = message_ > Clock::duration::zero();
}

void SessionSocket::EndMessage() {
    hasDeadline_ = false;
    armOnByte_ = false;
}

ReadResult SessionSocket::Receive(uint8_t* into, size_t room, size_t& n) {
    while (true) {
        // Within a message the idle limit still bounds each wait.
        bool idleFirst = true;
        if (hasDeadline_) {
            auto left = deadline_ - Clock::now();
            if (left <= Clock::duration::zero())
                return ReadResult::Late;
            // A zero timeval would mean no limit at all.
            if (left < std::chrono::milliseconds(1))
                left = std::chrono::milliseconds(1);
            idleFirst = idle_ > Clock::duration::zero() && idle_ < left;
            SetReceiveTimeout(idleFirst ? idle_ : left);
        } else {
            SetReceiveTimeout(idle_);
        }
        ssize_t r = tls_ ? TlsReceive(into, room) : recv(fd_, into, room, 0);
        // Over TLS a message's first byte may come long before its first
        // whole record: the deadline starts with the bytes on the socket.
        bool arrived = r > 0 || (tls_ && r < 0 && errno == EINTR);
        if (arrived && armOnByte_) {
            armOnByte_ = false;
            hasDeadline_ = true;
            deadline_ = Clock::now() + message_;
        }
        if (r >= 0) {
            n = static_cast<size_t>(r);
            return ReadResult::Ok;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return ReadResult::Failed;
        if (!idleFirst)
            continue;  // the loop's check says the deadline has passed
        return current_ > Clock::duration::zero() ? ReadResult::TimedOut : ReadResult::Failed;
    }
}

ReadResult SessionSocket::ReadExact(void* buffer, size_t length) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        if (inStart_ < inEnd_) {
            // For example, a 4-byte read that received 64 bytes copies 4, and a following 60-byte
            // read is served from here without a receive.
            size_t n = inEnd_ - inStart_ < length - done ? inEnd_ - inStart_ : length - done;
            memcpy(p + done, in_ + inStart_, n);
            inStart_ += n;
            done += n;
            continue;
        }
        // Large parts go straight to their place; small ones through the
        // buffer, which then also holds what follows them.
        size_t want = length - done;
        // With 100 bytes buffered, a 5000-byte read copies those, then receives up to 4900
        // straight into place; once fewer than 2048 are missing, the rest goes through in_.
        bool direct = want >= sizeof in_;
        size_t n = 0;
        ReadResult r = direct ? Receive(p + done, want, n) : Receive(in_, sizeof in_, n);
        // A socket error after some bytes counts as a drop, but a timeout stays a timeout even
        // part way.
        if (r != ReadResult::Ok)
            return r == ReadResult::Failed && done ? ReadResult::Dropped : r;
        if (n == 0)
            return done ? ReadResult::Dropped : ReadResult::Closed;
        if (direct) {
            done += n;
        } else {
            inStart_ = 0;
            inEnd_ = n;
        }
    }
    return ReadResult::Ok;
}

bool SessionSocket::WriteAll(const void* buffer, size_t length) {
    const char* p = static_cast<const char*>(buffer);
    sendTimedOut_ = false;
    // The send timeout bounds each wait; the reply as a whole gets twice
    // that and a second for each kMinSendRate bytes, so that a client
    // reading a trickle cannot hold the session, and a slow network can
    // still carry a large reply.
    bool started = false;
    Clock::time_point start;
    Clock::duration allowed = 2 * send_ + std::chrono::seconds(length / kMinSendRate);
    // The whole reply's clock starts at its first wait or partial send.
    auto overdue = [&] {
        if (!started) {
            started = true;
            start = Clock::now();
            return false;
        }
        return Clock::now() - start > allowed;
    };
    const bool limited = send_ > Clock::duration::zero();
    while (length > 0) {
        ssize_t n = tls_ ? TlsSend(p, length) : send(fd_, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR && tls_ && limited && overdue()) {
            sendTimedOut_ = true;
            return false;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && limited) {
            sendTimedOut_ = true;
            return false;
        }
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
        if (length > 0 && limited && overdue()) {
            sendTimedOut_ = true;
            return false;
        }
    }
    return true;
}

const char* ReadResultText(ReadResult r) {
    switch (r) {
    case ReadResult::Ok: return "ok";
    case ReadResult::Closed: return "the client closed the connection";
    case ReadResult::Dropped: return "the connection dropped in the middle of a frame";
    case ReadResult::TimedOut: return "the client was idle for too long";
    case ReadResult::Late: return "the message did not arrive whole before its deadline";
    case ReadResult::Failed: return "the connection failed";
    }
    return "?";
}

}  // namespace vordad
