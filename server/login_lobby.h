// Accepted connections until their login block has come whole: one thread
// for all of them, so that clients sending it slowly (or never) cost no
// session thread and no place among --max-sessions. A complete block goes
// to a session thread when there is room; otherwise it is answered
// "server busy" here. A bounded number wait at once, each until the login
// deadline; beyond that a connection is closed at once. With TLS served,
// a connection's first byte tells a TLS client from a plain one; the TLS
// handshake is driven here too, without blocking, within the same
// deadline and counted among the same waiting connections.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "server_log.h"
#include "session/login_block.h"
#include "session/session_socket.h"
#include "tls_context.h"

namespace vordad {

class LoginLobby {
public:
    using Clock = std::chrono::steady_clock;
    // A connection whose block has come: false when no session may start.
    // tls (null for a plain connection) is taken when it returns true.
    using Start = std::function<bool(int fd, ssl_st* tls, uint64_t session, bool fromLoopback, const uint8_t* block,
                                     Clock::time_point deadline)>;

    // maxWaiting: the connections that may wait at once (at least one);
    // tls: null when only plain TCP is served; tlsRequired: plain
    // connections are closed at once.
    LoginLobby(ServerLog& log, int loginTimeoutSeconds, size_t maxWaiting, Start start, const TlsContext* tls = nullptr,
               bool tlsRequired = false);
    ~LoginLobby();
    LoginLobby(const LoginLobby&) = delete;
    LoginLobby& operator=(const LoginLobby&) = delete;

    // Takes the descriptor: it is closed or handed on from here.
    void Admit(int fd, uint64_t session, bool fromLoopback);
    // Ends the thread, closing whatever still waits; no Start after it.
    void Stop();

private:
    // What a waiting connection waits for.
    enum class Stage { FirstByte, Handshake, Block };
    struct Waiting {
        int fd;
        uint64_t session;
        bool fromLoopback;
        Clock::time_point deadline;
        size_t got;
        Stage stage;
        ssl_st* tls;   // from the first byte of a TLS client on
        short events;  // to poll for
        uint8_t block[kLoginBlockSize];
    };

    void Loop();
    // Moves the connection on with what its socket has; true when it ends
    // here, how saying why (Ok: its block is whole).
    bool Step(Waiting& w, ReadResult& how);
    bool FirstByte(Waiting& w, ReadResult& how);
    bool Handshake(Waiting& w, ReadResult& how);
    bool ReadBlock(Waiting& w, ReadResult& how);
    // The connection's end here: with the block whole (Ok) handed to a
    // session or answered busy, otherwise closed for the reason.
    void Finish(Waiting& w, ReadResult how);
    void Close(Waiting& w);

    ServerLog& log_;
    Clock::duration timeout_;
    size_t maxWaiting_;
    Start start_;
    const TlsContext* tls_;
    bool tlsRequired_;
    LineThrottle plainRefused_;
    int wakePipe_[2] = {-1, -1};
    std::mutex mutex_;  // guards the members below
    std::vector<Waiting> incoming_;
    bool stopping_ = false;
    size_t waiting_ = 0;   // incoming and in the loop
    LineThrottle closed_;  // a flood of closes at the door
    std::thread thread_;
};

}  // namespace vordad
