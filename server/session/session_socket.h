// A session's end of its TCP connection: whole reads and writes, with the
// idle limit. The server shuts the socket down to stop a blocked session.
#pragma once

#include <cstddef>
#include <cstdint>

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
    SessionSocket(int fd, int idleTimeoutSeconds);

    ReadResult ReadExact(void* buffer, size_t length);
    bool WriteAll(const void* buffer, size_t length);
    int Fd() const { return fd_; }

private:
    // One receive of what the peer has sent, up to `room` bytes; n is what
    // arrived (0: the peer closed).
    ReadResult Receive(uint8_t* into, size_t room, size_t& n);

    int fd_;
    bool timed_;
    // A request arrives in one receive into here, prefix and elements
    // together, instead of one receive (and wait) for each part.
    uint8_t in_[2048];
    size_t inStart_ = 0;
    size_t inEnd_ = 0;
};

const char* ReadResultText(ReadResult r);

}  // namespace vordad
