#include "login_lobby.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "protocol/little_endian.h"

namespace vordad {

LoginLobby::LoginLobby(ServerLog& log, int loginTimeoutSeconds, Start start)
    : log_(log), timeout_(std::chrono::seconds(loginTimeoutSeconds)), start_(std::move(start)) {
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    thread_ = std::thread([this] { Loop(); });
}

LoginLobby::~LoginLobby() {
    Stop();
    for (int fd : wakePipe_)
        if (fd >= 0)
            close(fd);
}

void LoginLobby::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    char c = 's';
    ssize_t ignored = write(wakePipe_[1], &c, 1);
    (void)ignored;
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (Waiting& w : incoming_)
        close(w.fd);
    incoming_.clear();
}

void LoginLobby::Admit(int fd, uint64_t session, bool fromLoopback) {
    bool admitted = false;
    bool logNow = false;
    unsigned long long missed = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_ < kMaxWaiting && wakePipe_[1] >= 0 && !stopping_) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            Waiting w{fd, session, fromLoopback, Clock::now() + timeout_, 0, {}};
            incoming_.push_back(w);
            ++waiting_;
            admitted = true;
        } else {
            // A flood of them is logged once a second, with its count.
            auto now = Clock::now();
            if (closedEver_ && now - closedLogged_ < std::chrono::seconds(1)) {
                ++closedMissed_;
            } else {
                logNow = true;
                missed = closedMissed_;
                closedMissed_ = 0;
                closedEver_ = true;
                closedLogged_ = now;
            }
        }
    }
    if (!admitted) {
        if (logNow)
            log_.Line(
                "session %llu: closed at once: %zu connections wait for their login block (%llu more closed "
                "since the last line)",
                static_cast<unsigned long long>(session), kMaxWaiting, missed);
        close(fd);
        return;
    }
    char c = 'w';
    ssize_t ignored = write(wakePipe_[1], &c, 1);
    (void)ignored;
}

void LoginLobby::Finish(Waiting& w, ReadResult how) {
    unsigned long long n = w.session;
    if (how != ReadResult::Ok) {
        log_.Line("session %llu: no login block: %s", n, ReadResultText(how));
        close(w.fd);
    } else {
        // The session reads on in blocking mode, with its own timeouts.
        fcntl(w.fd, F_SETFL, fcntl(w.fd, F_GETFL) & ~O_NONBLOCK);
        if (!start_(w.fd, w.session, w.fromLoopback, w.block, w.deadline)) {
            uint8_t reply[2];
            vordo::StoreU16(reply, static_cast<uint16_t>(kLoginServerBusy));
            ssize_t ignored = send(w.fd, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
            (void)ignored;
            log_.Line("session %llu: login refused with %d: too many sessions", n, kLoginServerBusy);
            close(w.fd);
        }
    }
    w.fd = -1;
}

void LoginLobby::Loop() {
    std::vector<Waiting> waiting;
    std::vector<struct pollfd> fds;
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
            waiting.insert(waiting.end(), incoming_.begin(), incoming_.end());
            incoming_.clear();
        }
        fds.assign(1, {wakePipe_[0], POLLIN, 0});
        auto now = Clock::now();
        int timeout = -1;
        for (const Waiting& w : waiting) {
            fds.push_back({w.fd, POLLIN, 0});
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now).count() + 1;
            if (timeout < 0 || left < timeout)
                timeout = left < 0 ? 0 : static_cast<int>(left);
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        now = Clock::now();
        size_t ended = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            if (fds[i + 1].revents) {
                // Never more than the block: what follows is the session's.
                ssize_t r = recv(w.fd, w.block + w.got, sizeof w.block - w.got, 0);
                if (r > 0)
                    w.got += static_cast<size_t>(r);
                if (w.got == sizeof w.block)
                    Finish(w, ReadResult::Ok);
                else if (r == 0)
                    Finish(w, w.got ? ReadResult::Dropped : ReadResult::Closed);
                else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    Finish(w, ReadResult::Failed);
            }
            if (w.fd >= 0 && now >= w.deadline)
                Finish(w, ReadResult::Late);
            if (w.fd < 0)
                ++ended;
        }
        if (ended) {
            size_t kept = 0;
            for (Waiting& w : waiting)
                if (w.fd >= 0)
                    waiting[kept++] = w;
            waiting.resize(kept);
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_ -= ended;
        }
    }
    for (Waiting& w : waiting)
        close(w.fd);
}

}  // namespace vordad
