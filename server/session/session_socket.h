// A session's end of its TCP connection: whole reads and writes, with the
// idle limit between messages, a deadline for each whole message once it
// has begun, and a deadline for each reply to be taken by the client. The
// server shuts the socket down to stop a blocked session. Over TLS the
// same, through the connection's SSL object on a non-blocking socket,
// each wait a poll with the same limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

struct ssl_st;

namespace vordad {

enum class ReadResult {
    Ok,
    Closed,    // the peer closed before the first byte
    Dropped,   // the peer closed part way
    TimedOut,  // idle for longer than the limit
    Late,      // the message did not arrive whole before its deadline
    Failed,    // a socket error
};

class SessionSocket {
public:
    using Clock = std::chrono::steady_clock;

    // Seconds, 0 for none: between messages, for a begun message, and for
    // each reply to leave.
    // tls: the connection's SSL object, its handshake done and fd set to
    // non-blocking, taken (null: plain TCP).
    SessionSocket(int fd, int idleTimeoutSeconds, int messageTimeoutSeconds = 0, int sendTimeoutSeconds = 0,
                  ssl_st* tls = nullptr);
    // Over TLS a close_notify goes first, when the connection allows it.
    ~SessionSocket();
    SessionSocket(const SessionSocket&) = delete;
    SessionSocket& operator=(const SessionSocket&) = delete;

    ReadResult ReadExact(void* buffer, size_t length);
    bool WriteAll(const void* buffer, size_t length);
    int Fd() const { return fd_; }

    // Every receive until EndMessage must finish before when (the login,
    // counted from the accept).
    void SetDeadline(Clock::time_point when);
    // The next message: once its first byte arrives, the rest must come
    // within the message timeout.
    void BeginMessage();
    // The message is whole: back to the idle limit.
    void EndMessage();
    // Why the last WriteAll failed was the client not reading.
    bool SendTimedOut() const { return sendTimedOut_; }

    // Bytes a second a reply must leave at, beyond twice the send timeout.
    static constexpr size_t kMinSendRate = 64 * 1024;

private:
    // One receive of what the peer has sent, up to `room` bytes; n is what
    // arrived (0: the peer closed).
    ReadResult Receive(uint8_t* into, size_t room, size_t& n);
    // The socket's receive timeout, set only when it differs.
    bool SetReceiveTimeout(Clock::duration limit);
    // recv's contract over TLS: bytes, 0 at the peer's close, or -1 with
    // errno EAGAIN when nothing came within the receive timeout, EINTR
    // when something came and SSL_read should run again.
    long TlsReceive(uint8_t* into, size_t room);
    // The same for send, within the send timeout.
    long TlsSend(const void* from, size_t length);
    // Waits for what OpenSSL asked for; the poll result.
    int TlsWait(int sslError, Clock::duration limit);
    // After an SSL_read or SSL_write that moved nothing (n its result): -1
    // with errno EINTR once OpenSSL's wait is over, EAGAIN when it timed
    // out, or brokenErrno when the link is broken.
    long TlsNotDone(int n, Clock::duration limit, int brokenErrno);

    int fd_;
    Clock::duration idle_;  // zero: none
    Clock::duration message_;
    Clock::duration send_;
    Clock::duration current_;  // as set on the socket
    bool hasDeadline_ = false;
    bool armOnByte_ = false;
    Clock::time_point deadline_;
    bool sendTimedOut_ = false;
    // A request arrives in one receive into here, prefix and elements
    // together, instead of one receive (and wait) for each part.
    uint8_t in_[2048];
    size_t inStart_ = 0;
    size_t inEnd_ = 0;
    ssl_st* tls_ = nullptr;
    bool tlsBroken_ = false;  // no close_notify after a fatal error
};

const char* ReadResultText(ReadResult r);

}  // namespace vordad
