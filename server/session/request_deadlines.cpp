/*
 * Keeps one pending deadline per request and interrupts the requests that run past theirs. Set and
 * Clear change a map under mutex_, while a single watcher thread scans it, takes out what is due,
 * interrupts that with the lock released and then sleeps until the earliest deadline left. The
 * destructor wakes and joins the thread, so the map outlives its use.
 */
#include "session/request_deadlines.h"

#include <algorithm>
#include <vector>

namespace vordad {

RequestDeadlines::RequestDeadlines() : watcher_([this] { Watch(); }) {}

RequestDeadlines::~RequestDeadlines() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void RequestDeadlines::Set(const std::shared_ptr<RunningRequest>& request, uint64_t serial,
                           Clock::time_point deadline) {
    bool sooner;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deadlines_[request.get()] = Due{request, serial, deadline};
        // next_ is max when the last scan left nothing, so a first deadline wakes the watcher.
        // With next_ 30 seconds away, a deadline in 20 seconds wakes it, while one in 40 is found
        // by the scan made at 30.
        sooner = deadline < next_;
    }
    if (sooner)
        wake_.notify_one();
}

void RequestDeadlines::Clear(const RunningRequest* request) {
    std::lock_guard<std::mutex> lock(mutex_);
    deadlines_.erase(request);
}

void RequestDeadlines::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<Due> expired;
    while (!stopping_) {
        auto now = Clock::now();
        next_ = Clock::time_point::max();
        for (auto it = deadlines_.begin(); it != deadlines_.end();) {
            if (it->second.deadline <= now) {
                expired.push_back(std::move(it->second));
                it = deadlines_.erase(it);
            } else {
                next_ = std::min(next_, it->second.deadline);
                ++it;
            }
        }
        if (!expired.empty()) {
            // Not under the lock, which every session's deadline needs. A
            // request that has ended, or another begun, is not its serial
            // number any more.
            lock.unlock();
            for (const Due& due : expired)
                due.request->InterruptAside(Interruption::TimedOut, due.serial);
            expired.clear();
            lock.lock();
            continue;
        }
        if (next_ == Clock::time_point::max())
            wake_.wait(lock);
        else
            wake_.wait_until(lock, next_);
    }
}

}  // namespace vordad
