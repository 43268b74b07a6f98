#include "session/gone_client_watch.h"

#include <poll.h>

#include <algorithm>

namespace vordad {

GoneClientWatch::GoneClientWatch() : watcher_([this] { Watch(); }) {}

GoneClientWatch::~GoneClientWatch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void GoneClientWatch::Add(int fd, std::shared_ptr<RunningRequest> request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.push_back(Watched{fd, std::move(request)});
    }
    wake_.notify_one();  // the watcher looks every kCheck from now on
}

void GoneClientWatch::Remove(const RunningRequest* request) {
    std::lock_guard<std::mutex> lock(mutex_);
    watched_.erase(
        std::remove_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.request.get() == request; }),
        watched_.end());
}

void GoneClientWatch::FindGone(std::vector<Gone>& gone) {
    std::vector<Gone> running;
    std::vector<struct pollfd> fds;
    for (const Watched& w : watched_)
        if (uint64_t serial = w.request->Running()) {
            running.push_back(Gone{w.request, serial});
            fds.push_back({w.fd, POLLRDHUP, 0});
        }
    // The sockets stay open while mutex_ is held. A TLS session's socket is
    // watched the same way: the peer's FIN shows on the socket whatever
    // bytes OpenSSL holds.
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR))
            gone.push_back(std::move(running[i]));
}

void GoneClientWatch::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<Gone> gone;
    while (!stopping_) {
        FindGone(gone);
        if (!gone.empty()) {
            // Not under the lock, which every session's registration needs.
            // The request of that serial number only, if it still runs.
            lock.unlock();
            for (const Gone& g : gone)
                g.request->InterruptAside(Interruption::ClientGone, g.serial);
            gone.clear();
            lock.lock();
        }
        if (watched_.empty())
            wake_.wait(lock, [this] { return stopping_ || !watched_.empty(); });
        else
            wake_.wait_for(lock, kCheck, [this] { return stopping_; });
    }
}

}  // namespace vordad
