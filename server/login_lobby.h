// Accepted connections until their login block has come whole: one thread
// for all of them, so that clients sending it slowly (or never) cost no
// session thread and no place among --max-sessions. A complete block goes
// to a session thread when there is room; otherwise it is answered
// "server busy" here. A bounded number wait at once, each until the login
// deadline; beyond that a connection is closed at once.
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

namespace vordad {

class LoginLobby {
public:
    using Clock = std::chrono::steady_clock;
    // A connection whose block has come: false when no session may start.
    using Start = std::function<bool(int fd, uint64_t session, bool fromLoopback, const uint8_t* block,
                                     Clock::time_point deadline)>;

    static constexpr size_t kMaxWaiting = 1024;

    LoginLobby(ServerLog& log, int loginTimeoutSeconds, Start start);
    ~LoginLobby();
    LoginLobby(const LoginLobby&) = delete;
    LoginLobby& operator=(const LoginLobby&) = delete;

    // Takes the descriptor: it is closed or handed on from here.
    void Admit(int fd, uint64_t session, bool fromLoopback);
    // Ends the thread, closing whatever still waits; no Start after it.
    void Stop();

private:
    struct Waiting {
        int fd;
        uint64_t session;
        bool fromLoopback;
        Clock::time_point deadline;
        size_t got;
        uint8_t block[kLoginBlockSize];
    };

    void Loop();
    // The connection's end here: with the block whole (Ok) handed to a
    // session or answered busy, otherwise closed for the reason.
    void Finish(Waiting& w, ReadResult how);

    ServerLog& log_;
    Clock::duration timeout_;
    Start start_;
    int wakePipe_[2] = {-1, -1};
    std::mutex mutex_;  // guards the members below
    std::vector<Waiting> incoming_;
    bool stopping_ = false;
    size_t waiting_ = 0;  // incoming and in the loop
    Clock::time_point closedLogged_;
    bool closedEver_ = false;
    unsigned long long closedMissed_ = 0;
    std::thread thread_;
};

}  // namespace vordad
