/*
 * Accepts connections in a poll loop and runs each session on a thread of its own. Listen must
 * succeed before Run. Accept hands a new connection to the lobby, which calls StartSession once
 * the login block has come; the session's thread then lives in a Slot until it reports through the
 * reap pipe and Run joins it and closes its socket. Stop writes to a second pipe, on which Run
 * leaves the loop, stops the lobby and ends the sessions. StartSession, ReapFinished and EndAll
 * hold mutex_ while they work on slots_.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>

#include "session/login_block.h"
#include "session/session.h"

namespace vordad {

std::string ListenWarning(const std::string& address, bool tlsServed) {
    struct in_addr bound = {};
    if (tlsServed || inet_pton(AF_INET, address.c_str(), &bound) != 1 || (ntohl(bound.s_addr) >> 24) == 127)
        return std::string();
    return "warning: listening on " + address +
           " without TLS: passwords and data cross the network in the clear (see --tls-cert)";
}

// options, databases, policy and log are kept as references and must outlive the server. The
// lobby's callback reaches mutex_, slots_, interrupts_ and budget_, which are declared before
// lobby_ and so are constructed by the time it exists; keep that order.
Server::Server(const ServerOptions& options, Databases& databases, const LoginPolicy& policy, ServerLog& log,
               const TlsContext* tls)
    : options_(options),
      databases_(databases),
      policy_(policy),
      log_(log),
      budget_(options.requestMemory),
      lobby_(
          log, options.loginTimeoutSeconds, options.maxWaitingLogins,
          [this](int fd, ssl_st* tls, uint64_t number, bool fromLoopback, const uint8_t* block,
                 std::chrono::steady_clock::time_point deadline) {
              return StartSession(fd, tls, number, fromLoopback, block, deadline);
          },
          tls, options.tlsRequired) {}

// The order matters. The lobby stops first, as it could still add a slot, and the pipes close
// last, because a session thread writes to reapPipe_ just before it ends. After Run there are no
// slots left, and EndAll returns after one pass.
Server::~Server() {
    lobby_.Stop();
    EndAll();
    if (listenFd_ >= 0)
        close(listenFd_);
    for (int fd : {stopPipe_[0], stopPipe_[1], reapPipe_[0], reapPipe_[1]})
        if (fd >= 0)
            close(fd);
}

bool Server::Listen(std::string& error) {
    // Non-blocking on both ends: Run drains the reap pipe until a read would block, and a writer
    // must not hang on a full pipe.
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(reapPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    struct addrinfo* found = nullptr;
    int rc = getaddrinfo(options_.listen.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        error = "cannot resolve the listen address " + options_.listen + ": " + gai_strerror(rc);
        return false;
    }
    struct sockaddr_in address;
    // Only the first address found is used. It is copied out because the list is freed on the next
    // line.
    memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_port = htons(static_cast<uint16_t>(options_.port));

    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + strerror(errno);
        return false;
    }
    int on = 1;
    // Lets a restarted server bind its port again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listenFd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 128) != 0) {
        error = "cannot listen on " + options_.listen + ":" + std::to_string(options_.port) + ": " + strerror(errno);
        return false;
    }
    // Asks the kernel for the address really bound: with port 0 it has picked a free one, which
    // Port() must report.
    socklen_t size = sizeof address;
    getsockname(listenFd_, reinterpret_cast<struct sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    address_ = dotted;
    return true;
}

// Returns without waiting for the sessions. The byte is never read, so the pipe stays readable: a
// Stop before Run still ends it, and a second call does no harm.
void Server::Stop() {
    char c = 's';
    // Safe from a signal handler; a full pipe already says stop.
    ssize_t ignored = write(stopPipe_[1], &c, 1);
    (void)ignored;
}

void Server::Run() {
    while (true) {
        // While accepting is paused the listening socket is left out.
        auto now = std::chrono::steady_clock::now();
        bool paused = now < acceptPausedUntil_;
        int timeout = -1;
        if (paused)
            timeout = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(acceptPausedUntil_ - now).count() + 1);
        // poll skips a negative descriptor, so a pause shuts out new connections while stopping
        // and reaping still work.
        struct pollfd fds[3] = {
            {paused ? -1 : listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}, {reapPipe_[0], POLLIN, 0}};
        int n = poll(fds, 3, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        // Tested before the listening socket, so that no connection is accepted once a stop is
        // seen.
        if (n < 0 || (fds[1].revents & POLLIN))
            break;
        if (fds[0].revents & POLLIN)
            Accept();
        if (fds[2].revents & POLLIN) {
            // Emptied before reaping: a session that finishes after the drain leaves a new byte,
            // and the next poll returns at once for it.
            char drain[64];
            while (read(reapPipe_[0], drain, sizeof drain) > 0) {
            }
        }
        ReapFinished();
    }
    lobby_.Stop();  // no session starts after this
    log_.Line("stopping: ending %zu session(s)", slots_.size());
    EndAll();
    log_.Line("stopped");
}

// Takes one connection per call; if more are queued, poll reports the socket again at the next
// turn.
void Server::Accept() {
    struct sockaddr_in peer = {};
    socklen_t peerSize = sizeof peer;
    int fd = accept4(listenFd_, reinterpret_cast<struct sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since later calls may change errno before it is logged.
        int error = errno;
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
            AcceptStarved(error);
        else if (error != EINTR && error != EAGAIN && error != ECONNABORTED)
            log_.Line("accept failed: %s", strerror(error));
        return;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Counted at the accept, so a connection that never gets a session uses up a number too.
    uint64_t number = ++sessionCount_;
    char from[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, from, sizeof from);
    log_.Line("session %llu: accepted from %s:%u", static_cast<unsigned long long>(number), from, ntohs(peer.sin_port));
    bool fromLoopback = (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
    // No thread until the login block has come.
    lobby_.Admit(fd, number, fromLoopback);
}

// On false, fd and tls are left untouched and still belong to the caller. On true they have been
// taken over, even if no thread could be started.
bool Server::StartSession(int fd, ssl_st* tls, uint64_t number, bool fromLoopback, const uint8_t* loginBlock,
                          std::chrono::steady_clock::time_point loginDeadline) {
    // Held until the slot is in the list. A session that ends at once may already have woken Run,
    // whose ReapFinished then waits here and finds the slot.
    std::lock_guard<std::mutex> lock(mutex_);
    size_t active = 0;
    // Finished sessions that are not yet reaped do not count against the limit.
    for (const auto& slot : slots_)
        active += !slot->finished;
    if (active >= options_.maxSessions)
        return false;
    auto slot = std::make_unique<Slot>();
    Slot* raw = slot.get();
    raw->fd = fd;
    // The thread gets its own copy, because the caller's block need not last beyond this call.
    std::array<uint8_t, kLoginBlockSize> block;
    std::copy(loginBlock, loginBlock + kLoginBlockSize, block.begin());
    try {
        raw->thread = std::thread([this, raw, fd, tls, number, fromLoopback, block, loginDeadline]() {
            // An exception that left the thread function would end the whole process; caught here,
            // it costs one session.
            try {
                Session session(number, fd, fromLoopback, databases_, policy_, options_, log_, interrupts_, &budget_,
                                tls);
                session.Run(block.data(), loginDeadline);
            } catch (const std::exception& e) {
                log_.Line("session %llu: ended by a failure: %s", static_cast<unsigned long long>(number), e.what());
            } catch (...) {
                log_.Line("session %llu: ended by a failure", static_cast<unsigned long long>(number));
            }
            // The peer sees the end now; the descriptor is closed by the
            // reaper, so that it is never reused while the server holds it.
            shutdown(fd, SHUT_RDWR);
            // Set before the byte is written, so that Run, woken by it, finds the flag true.
            raw->finished = true;
            char c = 'r';
            ssize_t ignored = write(reapPipe_[1], &c, 1);
            (void)ignored;
        });
    } catch (const std::exception& e) {
        log_.Line("session %llu: no thread: %s", static_cast<unsigned long long>(number), e.what());
        if (tls)
            SSL_free(tls);
        close(fd);
        return true;  // ended here, not to be answered busy
    }
    slots_.push_back(std::move(slot));
    return true;
}

// Only sets the time; Run leaves the listening socket out of poll until then.
void Server::AcceptStarved(int error) {
    // The connection stays queued; accepting again at once would only fail
    // again, as fast as poll returns.
    acceptPausedUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    unsigned long long missed = 0;
    if (starved_.Due(missed))
        log_.Line("accept failed: %s; accepting again in 100 ms (%llu more failures since the last line)",
                  strerror(error), missed);
}

void Server::ReapFinished() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = slots_.begin(); it != slots_.end();) {
        Slot& slot = **it;
        if (slot.finished) {
            // The flag is set near the thread's end, with just the pipe write after it, so this
            // join is short. Closing after it keeps the descriptor number from going to a new
            // connection while the thread could still use it.
            slot.thread.join();
            close(slot.fd);
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
}

// mutex_ is held throughout the wait. That can't deadlock, because a session thread reports its
// end through the atomic flag and the pipe, without the lock.
void Server::EndAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Waking a session blocked in a read: its next read sees the end.
    for (auto& slot : slots_)
        shutdown(slot->fd, SHUT_RDWR);
    // A session running a statement sees no shut socket: its statement is
    // interrupted, again until every session has ended, within a bound.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(options_.stopTimeoutSeconds);
    while (true) {
        // Repeated every 20 ms, since a session may start another statement after one was
        // interrupted.
        interrupts_.InterruptAll();
        bool all = true;
        for (auto& slot : slots_)
            all = all && slot->finished;
        if (all)
            break;
        // With --stop-timeout 0 a session still running after the first pass ends the process at
        // once.
        if (std::chrono::steady_clock::now() >= giveUp) {
            log_.Line("stopping: a session did not end within %d seconds (--stop-timeout); exiting without it",
                      options_.stopTimeoutSeconds);
            // Skips destructors and exit handlers, which would otherwise run while a session
            // thread still uses the objects they tear down.
            _exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& slot : slots_) {
        if (slot->thread.joinable())
            slot->thread.join();
        close(slot->fd);
    }
    slots_.clear();
}

}  // namespace vordad
