// Server: the listening socket and the sessions on their threads. Stop()
// may be called from any thread; Run() then ends every session, waits for
// their threads and returns.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "auth/databases.h"
#include "auth/login_policy.h"
#include "options.h"
#include "login_lobby.h"
#include "session/request_interrupts.h"
#include "session/request_budget.h"
#include "server_log.h"
#include "tls_context.h"

namespace vordad {

// The start-up warning for a server that would carry logins in the clear
// beyond this host (the bound address, dotted); empty when there is none.
std::string ListenWarning(const std::string& address, bool tlsServed);

class Server {
public:
    // tls: loaded when TLS is served (it outlives the server), else null.
    Server(const ServerOptions& options, Databases& databases, const LoginPolicy& policy, ServerLog& log,
           const TlsContext* tls = nullptr);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens; the port actually bound is Port() afterwards.
    bool Listen(std::string& error);
    int Port() const { return port_; }
    // The bound IPv4 address, dotted.
    const std::string& Address() const { return address_; }
    void Run();
    void Stop();

private:
    struct Slot {
        std::thread thread;
        int fd = -1;
        std::atomic<bool> finished{false};
    };

    void Accept();
    // A session thread for a connection whose login block has come; false
    // when --max-sessions are running already.
    bool StartSession(int fd, ssl_st* tls, uint64_t number, bool fromLoopback, const uint8_t* block,
                      std::chrono::steady_clock::time_point loginDeadline);
    // accept failed for want of descriptors or memory: pause accepting,
    // and log it, at most once a second.
    void AcceptStarved(int error);
    void ReapFinished();
    void EndAll();

    const ServerOptions& options_;
    Databases& databases_;
    const LoginPolicy& policy_;
    ServerLog& log_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    // A finished session writes here so that Run reaps it at once.
    int reapPipe_[2] = {-1, -1};
    int port_ = 0;
    std::string address_;
    uint64_t sessionCount_ = 0;
    std::mutex mutex_;
    std::list<std::unique_ptr<Slot>> slots_;
    // Outlive every session, whose destructors leave them.
    RequestInterrupts interrupts_;
    RequestBudget budget_;
    LoginLobby lobby_;
    std::chrono::steady_clock::time_point acceptPausedUntil_;
    LineThrottle starved_;
};

}  // namespace vordad
