// The watch for clients gone in the middle of a request: a thread of its
// own looks at the sockets of the sessions running a request, and
// interrupts the request of one whose client has closed its end. Its lock
// keeps the sockets open while they are polled; the interrupts run after
// it is let go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "session/running_request.h"

namespace vordad {

class GoneClientWatch {
public:
    GoneClientWatch();
    ~GoneClientWatch();
    GoneClientWatch(const GoneClientWatch&) = delete;
    GoneClientWatch& operator=(const GoneClientWatch&) = delete;

    // fd, the session's socket, stays open until Remove has returned.
    void Add(int fd, std::shared_ptr<RunningRequest> request);
    void Remove(const RunningRequest* request);

    // A running request whose client has gone is noticed within this.
    static constexpr std::chrono::milliseconds kCheck{250};

private:
    struct Watched {
        int fd;
        std::shared_ptr<RunningRequest> request;
    };
    struct Gone {
        std::shared_ptr<RunningRequest> request;
        uint64_t serial;
    };

    void Watch();
    // Under mutex_: the running requests whose client has gone.
    void FindGone(std::vector<Gone>& gone);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<Watched> watched_;
    std::thread watcher_;
};

}  // namespace vordad
