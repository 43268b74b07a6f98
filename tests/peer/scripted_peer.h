// A scripted server on 127.0.0.1 for the driver's tests: it answers the
// 80-byte login block, then answers each request frame from a script, and
// records every byte it receives. One client connection at a time; after a
// connection ends it accepts the next (or, with ServeConnectionsAtOnce,
// each on its own thread, for a client's second connection).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/hex.h"

namespace vordo {
class CQMessage;
}
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace vpeer {

// What the peer does in answer to the login block or to a request.
struct Action {
    enum Kind {
        kSend,          // send bytes, keep the connection
        kClose,         // orderly close
        kReset,         // abortive close: the client sees a reset
        kSendAndClose,  // send bytes (e.g. part of a reply), then close
        kSilent,        // send nothing, keep the connection (the client blocks)
    };
    Kind kind = kSend;
    std::string bytes;
};

Action Send(std::string bytes);
Action Close();
Action Reset();
// The first n bytes of bytes, then an orderly close.
Action Partial(const std::string& bytes, size_t n);
// n bytes that are no protocol at all, then the connection stays.
Action Garbage(size_t n);
Action Silent();

// One request frame as received: L, code, elements.
struct Frame {
    uint16_t code = 0;
    std::string bytes;  // the whole frame
    std::string Elements() const { return bytes.size() > 6 ? bytes.substr(6) : std::string(); }
};

class ScriptedPeer {
public:
    // The login block is answered with loginAnswer (2 bytes, little-endian).
    explicit ScriptedPeer(int16_t loginAnswer = 0);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    int Port() const { return port_; }
    std::string Service() const { return std::to_string(port_); }

    // Replaces the answer to the login block (the next connections).
    void OnLogin(Action action);
    // Without a login phase: requests are read from the first byte on.
    void WithoutLogin();
    // Connections accepted while one is open are served at the same time;
    // the script and the recorded frames are shared.
    void ServeConnectionsAtOnce();
    // Queues the answer to the next request.
    void Then(Action action);
    // Answers requests with no queued action; without it they are closed.
    void OnRequest(std::function<Action(const Frame&)> answer);
    // Later connections speak TLS with this server context (the peer takes
    // it): the handshake first, then the same script inside it. A failed
    // handshake ends the connection and is counted.
    void UseTls(SSL_CTX* context);
    int FailedHandshakes() const;
    // The next handshakes stop after the peer has sent bytes of its own
    // (SIZE_MAX: never): the connection is shut down there.
    void CutHandshakeAfter(size_t bytes);
    // The bytes the peer sent in the last handshake it began.
    size_t HandshakeBytes() const;

    // Everything recorded so far.
    std::vector<Frame> Frames() const;
    std::string LoginBlock() const;
    // Waits until n request frames have been recorded.
    bool WaitForFrames(size_t n);
    // Waits until n connections have ended; *reset tells whether the client
    // reset the last of them rather than closing it in order.
    bool WaitForClientEnd(int n, bool* reset = nullptr);
    int Connections() const;

private:
    void Run();
    void Serve(int fd);
    void ServeStream(struct Stream& stream);
    bool Perform(struct Stream& stream, const Action& action);
    Action NextAction(const Frame& frame);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::vector<std::thread> sideThreads_;  // with ServeConnectionsAtOnce
    bool atOnce_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Action login_;
    bool withLogin_ = true;
    std::deque<Action> script_;
    std::function<Action(const Frame&)> answer_;
    std::vector<Frame> frames_;
    std::string loginBlock_;
    int connections_ = 0;
    int ended_ = 0;
    bool lastEndWasReset_ = false;
    bool stopping_ = false;
    SSL_CTX* tls_ = nullptr;
    int failedHandshakes_ = 0;
    size_t handshakeCut_ = SIZE_MAX;
    size_t handshakeBytes_ = 0;
};

// Reply frame builders: L (u32) then the elements.
std::string U16(uint16_t v);
std::string U32(uint32_t v);
std::string Text(const std::string& s);  // u16 length, bytes
std::string ReplyFrame(const std::string& elements);
// A reply holding return code rc and the body elements.
std::string Reply(int16_t rc, const std::string& body = std::string());
// The reply frame of a message encoded with the protocol's own encoders.
std::string EncodedReply(vordo::CQMessage& message);
// An error request's reply: sqlstate, errorCode, errorText, fileName, lineNumber.
std::string ErrorReply(const std::string& state, int16_t native, const std::string& text,
                       const std::string& file = std::string(), int16_t line = 0);

// Scripts and expectations write bytes as hex text.
using vtest::FromHex;
using vtest::ToHex;

}  // namespace vpeer
