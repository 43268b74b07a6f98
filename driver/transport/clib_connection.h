// ClibConnection: the blocking IPv4 TCP connection of a Connection. It knows
// nothing of the protocol it carries. Every failure is traced (category N,
// level 0) with its socket error number and text; the serious ones are also
// shown in a message box captioned "VORDODBC".
#pragma once

#include <cstdint>
#include <memory>

#include "transport/tls_link.h"

namespace vordo {

class ClibConnection {
public:
    ClibConnection();
    ~ClibConnection();
    ClibConnection(const ClibConnection&) = delete;
    ClibConnection& operator=(const ClibConnection&) = delete;

    // server: host name or dotted IPv4 address; service: service name or
    // decimal port number. timeoutSeconds, when not 0, is one deadline for
    // the name's lookup, the connect, the TLS handshake and everything sent
    // and received after them, until SetDeadline changes it. With tls set to Yes or
    // Verify the whole conversation goes through TLS, set up here.
    bool InitiateConnection(const char* server, const char* service, uint32_t timeoutSeconds = 0,
                            const TlsSettings* tls = nullptr);
    // A deadline seconds from now for every later send and receive; 0
    // takes it away.
    void SetDeadline(uint32_t seconds);
    // Each exchange from now on, its request and its whole reply, must end
    // within seconds; 0 (the default) sets no limit.
    void SetReplyTimeout(uint32_t seconds) { replyTimeout_ = seconds; }
    // An exchange begins: its reply timeout, if any, starts to run.
    void StartExchange() {
        if (replyTimeout_ > 0)
            SetDeadline(replyTimeout_);
    }
    // The last failure was the deadline passing, not the network.
    bool TimedOut() const { return timedOut_; }
    // Why the last InitiateConnection failed in its TLS handshake or
    // verification; null when it failed before, or not at all.
    const char* TlsFailure() const { return tlsFailure_[0] ? tlsFailure_ : nullptr; }
    // The last InitiateConnection could not allocate its TLS objects.
    bool TlsNoMemory() const { return tlsNoMemory_; }
    // Receives exactly length bytes. Short reads receive what the socket
    // holds and keep the surplus, so a reply's header and body usually
    // arrive with one receive.
    bool Read(void* buffer, uint32_t length);
    // Sends the bytes with one send. The maskLength bytes at maskOffset (a
    // password) are shown masked in the dump of the trace.
    bool Write(const void* buffer, uint32_t length, uint32_t maskOffset = 0, uint32_t maskLength = 0);
    // Orderly close; always true.
    bool ReleaseConnection();
    // The stream is out of step with the protocol (a refused reply): shut
    // it down so that later calls fail instead of reading stale bytes.
    void MarkBroken();

    // Broken by the network: the box has been shown, later failures are
    // only traced.
    enum LinkState : uint8_t { kNotStarted = 0, kStarted = 1, kBroken = 2 };

    // What the protocol above agreed the replies of this stream carry
    // beyond their catalogue elements (wire/reply_trailer.h); the stream
    // only keeps it, and a new connection starts with none.
    uint8_t ReplyTrailer() const { return replyTrailer_; }
    void SetReplyTrailer(uint8_t trailer) { replyTrailer_ = trailer; }

    bool IsOpen() const { return socket_ != -1; }
    LinkState State() const { return state_; }

    // UseKeepAlive of section Config, read by the first ClibConnection.
    static int KeepAlive();

private:
    // The steps of InitiateConnection; the names are resolved between
    // opening the socket and connecting it.
    bool OpenSocket();
    void TraceConnected(const char* server) const;
    bool StartTls(const char* server, const TlsSettings& settings);
    void EndTls(bool orderly);
    void SetSocketOptions();
    // Box, close, INVALID, false: the end of a failed InitiateConnection.
    bool FailConnect(const char* text);
    void CloseSocket();
    void ReportIoFailure(const char* line, const char* boxFormat, int number);
    // Moves up to length kept bytes to out; returns how many.
    uint32_t TakeKept(uint8_t* out, uint32_t length);
    // Before a send or receive (option SO_SNDTIMEO or SO_RCVTIMEO): with
    // wait, until the socket is ready within the deadline; then the socket
    // waits no longer than the deadline leaves; false once it passed.
    bool ArmDeadline(int option, const char* call, bool wait = true);
    // Milliseconds left before the deadline, at least 1; -1 without one.
    int64_t MillisecondsLeft() const;

    int socket_ = -1;
    LinkState state_ = kNotStarted;
    int64_t deadline_ = 0;         // monotonic milliseconds; 0: none
    bool socketTimeouts_ = false;  // the socket holds a deadline's timeouts
    bool timedOut_ = false;
    uint32_t replyTimeout_ = 0;
    uint8_t replyTrailer_ = 0;
    std::unique_ptr<TlsLink> tls_;  // null: plain TCP
    bool tlsNoMemory_ = false;
    char tlsFailure_[256] = {};
    static constexpr uint32_t kKeptCapacity = 1024;
    uint8_t kept_[kKeptCapacity];
    uint32_t keptStart_ = 0;
    uint32_t keptEnd_ = 0;
};

}  // namespace vordo
