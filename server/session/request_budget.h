// The request bytes all sessions hold at once, bounded server-wide: a
// session takes its share before it grows a request's buffer and gives it
// back when the buffer goes.
#pragma once

#include <atomic>
#include <cstdint>

namespace vordad {

class RequestBudget {
public:
    // limit 0: no bound.
    explicit RequestBudget(uint64_t limit) : limit_(limit) {}

    // False, taking nothing, when bytes more would pass the limit.
    bool Take(uint64_t bytes) {
        if (limit_ == 0)
            return true;
        uint64_t used = used_.load(std::memory_order_relaxed);
        do {
            if (bytes > limit_ - used)
                return false;
        } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        return true;
    }
    void Give(uint64_t bytes) {
        if (limit_ != 0)
            used_.fetch_sub(bytes, std::memory_order_relaxed);
    }
    uint64_t Used() const { return used_.load(std::memory_order_relaxed); }

private:
    const uint64_t limit_;
    std::atomic<uint64_t> used_{0};
};

}  // namespace vordad
