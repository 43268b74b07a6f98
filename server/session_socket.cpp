/*
 * Moves whole buffers over a stream socket, looping because recv and send may handle only part of
 * what is asked. Reads report how they ended as a ReadResult, which ReadResultText turns into
 * words; writes report only success or failure.
 */
#include "session_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace vordad {

ReadResult SessionSocket::ReadExact(void* buffer, size_t length) {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        // The limit covers each wait, not the whole read, so arriving bytes start it afresh.
        // Without a positive limit poll is skipped and recv blocks.
        if (idleMs_ > 0) {
            struct pollfd pfd = {fd_, POLLIN, 0};
            int n = poll(&pfd, 1, idleMs_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return ReadResult::Failed;
            if (n == 0)
                return ReadResult::TimedOut;
        }
        ssize_t n = recv(fd_, p + done, length - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done ? ReadResult::Dropped : ReadResult::Failed;
        // Zero is an orderly close by the peer: Closed before the first byte of this read, Dropped
        // after it.
        if (n == 0)
            return done ? ReadResult::Dropped : ReadResult::Closed;
        done += static_cast<size_t>(n);
    }
    return ReadResult::Ok;
}

bool SessionSocket::WriteAll(const void* buffer, size_t length) {
    const char* p = static_cast<const char*>(buffer);
    while (length > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE, which would
        // by default end the process.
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
