/*
 * Turns a stream socket into exact reads and complete writes, and sorts the ways a read can end
 * into ReadResult values. ReadExact first drains the bytes left in in_ and calls Receive only when
 * that buffer is empty, so bytes beyond one read wait there for the next. The descriptor is
 * borrowed: the class has no destructor that closes it.
 */
#include "session/session_socket.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

namespace vordad {

// The idle limit is the socket's receive timeout: no wait call of our own
// before each receive.
SessionSocket::SessionSocket(int fd, int idleTimeoutSeconds) : fd_(fd), timed_(false) {
    // Zero or less means no idle limit. timed_ records whether the limit was really set, since
    // Receive reads EAGAIN as a timeout only then.
    if (idleTimeoutSeconds > 0) {
        struct timeval limit = {idleTimeoutSeconds, 0};
        timed_ = setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
    }
}

ReadResult SessionSocket::Receive(uint8_t* into, size_t room, size_t& n) {
    while (true) {
        ssize_t r = recv(fd_, into, room, 0);
        if (r >= 0) {
            n = static_cast<size_t>(r);
            return ReadResult::Ok;
        }
        if (errno == EINTR)
            continue;
        return timed_ && (errno == EAGAIN || errno == EWOULDBLOCK) ? ReadResult::TimedOut : ReadResult::Failed;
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
    while (length > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return instead of a SIGPIPE that would end the process.
        ssize_t n = send(fd_, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

const char* ReadResultText(ReadResult r) {
    switch (r) {
    case ReadResult::Ok: return "ok";
    case ReadResult::Closed: return "the client closed the connection";
    case ReadResult::Dropped: return "the connection dropped in the middle of a frame";
    case ReadResult::TimedOut: return "the client was idle for too long";
    case ReadResult::Failed: return "the connection failed";
    }
    return "?";
}

}  // namespace vordad
