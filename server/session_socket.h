// A session's end of its TCP connection: whole reads and writes, with the
// idle limit. The server shuts the socket down to stop a blocked session.
#pragma once

#include <cstddef>

namespace vordad {

enum class ReadResult {
    Ok,
    Closed,    // the peer closed before the first byte
    Dropped,   // the peer closed part way
    TimedOut,  // idle for longer than the limit
    Failed,    // a socket error
};

class SessionSocket {
public:
    SessionSocket(int fd, int idleTimeoutSeconds) : fd_(fd), idleMs_(idleTimeoutSeconds * 1000) {}

    ReadResult ReadExact(void* buffer, size_t length);
    bool WriteAll(const void* buffer, size_t length);
    int Fd() const { return fd_; }

private:
    int fd_;
    int idleMs_;
};

const char* ReadResultText(ReadResult r);

}  // namespace vordad
