/*
 * Turns away connections over the session limit without giving each a thread. Refuse hands a
 * descriptor to the loop thread through incoming_ and wakes it by a byte in the pipe; the loop
 * polls all waiting descriptors, counts the login bytes that arrive and calls Finish once the
 * block is complete, the peer is gone or the deadline has passed. The mutex covers the handover
 * and the count, while the loop's own list needs no lock.
 */
#include "busy_refuser.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "protocol/little_endian.h"
#include "session/login_block.h"

namespace vordad {

BusyRefuser::BusyRefuser(ServerLog& log) : log_(log) {
    // Both ends are non-blocking: the loop drains the pipe until a read fails, and a writer never
    // waits on a full pipe, whose unread bytes wake the loop anyway.
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
    thread_ = std::thread([this] { Loop(); });
}

BusyRefuser::~BusyRefuser() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    char c = 's';
    ssize_t ignored = write(wakePipe_[1], &c, 1);
    (void)ignored;
    // After the join no other thread touches incoming_, so it is read without the lock. The loop
    // closes the descriptors it had already taken over.
    thread_.join();
    for (Waiting& w : incoming_)
        close(w.fd);
    for (int fd : wakePipe_)
        if (fd >= 0)
            close(fd);
}

void BusyRefuser::Refuse(int fd, uint64_t session) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_ < kMaxWaiting && wakePipe_[1] >= 0 && !stopping_) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            incoming_.push_back({fd, session, std::chrono::steady_clock::now() + kDeadline, 0});
            ++waiting_;
            // Marks the descriptor as handed over; from here the loop owns and closes it.
            fd = -1;
        }
    }
    if (fd >= 0) {
        log_.Line("session %llu: closed at once: too many sessions, and too many waiting for the answer",
                  static_cast<unsigned long long>(session));
        close(fd);
        return;
    }
    char c = 'w';
    ssize_t ignored = write(wakePipe_[1], &c, 1);
    (void)ignored;
}

void BusyRefuser::Finish(Waiting& w, bool answer) {
    if (answer) {
        uint8_t reply[2];
        vordo::StoreU16(reply, static_cast<uint16_t>(kLoginServerBusy));
        ssize_t ignored = send(w.fd, reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
        log_.Line("session %llu: login refused with %d: too many sessions", static_cast<unsigned long long>(w.session),
                  kLoginServerBusy);
    } else {
        log_.Line("session %llu: closed: too many sessions, and no login block in time",
                  static_cast<unsigned long long>(w.session));
    }
    close(w.fd);
    // Keeps the deadline check of the same pass from finishing this entry twice, and marks it for
    // removal.
    w.fd = -1;
}

void BusyRefuser::Loop() {
    std::vector<Waiting> waiting;
    std::vector<struct pollfd> fds;
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
            for (Waiting& w : incoming_)
                waiting.push_back(w);
            incoming_.clear();
        }
        fds.assign(1, {wakePipe_[0], POLLIN, 0});
        auto now = std::chrono::steady_clock::now();
        int timeout = -1;
        for (const Waiting& w : waiting) {
            fds.push_back({w.fd, POLLIN, 0});
            // The cast drops fractions of a millisecond, so one is added to avoid waking just
            // before the deadline: 0.4 ms left gives a wait of 1 ms, not 0.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(w.deadline - now).count() + 1;
            if (timeout < 0 || left < timeout)
                timeout = left < 0 ? 0 : static_cast<int>(left);
        }
        int n = poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        now = std::chrono::steady_clock::now();
        size_t ended = 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            Waiting& w = waiting[i];
            // fds[0] is the pipe, so entry i of waiting is at i + 1; waiting must not change
            // between the poll and the end of this pass.
            if (fds[i + 1].revents) {
                uint8_t block[kLoginBlockSize];
                // The bytes are only counted, not kept, so each read may overwrite the last. The
                // size limit keeps got from passing kLoginBlockSize.
                ssize_t r = recv(w.fd, block, sizeof block - w.got, 0);
                if (r > 0)
                    w.got += static_cast<size_t>(r);
                if (w.got >= kLoginBlockSize)
                    Finish(w, true);
                else if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
                    Finish(w, false);
            }
            if (w.fd >= 0 && now >= w.deadline)
                Finish(w, false);
            if (w.fd < 0)
                ++ended;
        }
        if (ended) {
            std::vector<Waiting> kept;
            for (Waiting& w : waiting)
                if (w.fd >= 0)
                    kept.push_back(w);
            waiting.swap(kept);
            // Only now do the ended entries free their places for Refuse, which counts against
            // kMaxWaiting.
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_ -= ended;
        }
    }
    for (Waiting& w : waiting)
        close(w.fd);
}

}  // namespace vordad
