// The deadlines of the requests whose statement has a query timeout: a
// thread of its own interrupts a request that runs past its deadline. Its
// lock only finds the requests due; the interrupts run after it is let go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "session/running_request.h"

namespace vordad {

class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    RequestDeadlines();
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // The request of that serial number is interrupted at deadline unless
    // it has ended; one deadline per request object, the last one set.
    void Set(const std::shared_ptr<RunningRequest>& request, uint64_t serial, Clock::time_point deadline);
    void Clear(const RunningRequest* request);

private:
    struct Due {
        std::shared_ptr<RunningRequest> request;
        uint64_t serial;
        Clock::time_point deadline;
    };

    void Watch();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    // When the watcher wakes next, unless told of an earlier deadline.
    Clock::time_point next_ = Clock::time_point::max();
    std::map<const RunningRequest*, Due> deadlines_;
    std::thread watcher_;
};

}  // namespace vordad
