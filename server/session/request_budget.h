// The request bytes all sessions hold at once, bounded server-wide: a
// session takes its share before it grows a request's buffer or the
// translation of a statement's escape clauses, and gives it back when the
// buffer goes.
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

// What one buffer of a session holds of the budget, given back when the
// share goes. Its first own bytes are the session's own; a larger room is
// charged whole.
class BudgetShare {
public:
    // budget null: unbounded.
    BudgetShare(RequestBudget* budget, uint64_t own) : budget_(budget), own_(own) {}
    ~BudgetShare() { Release(); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Before the buffer grows to a room of bytes: false, the share as it
    // was, when that would pass the budget.
    bool Grow(uint64_t room) {
        uint64_t charge = room > own_ ? room : 0;
        if (charge > charged_) {
            if (budget_ && !budget_->Take(charge - charged_))
                return false;
            charged_ = charge;
        }
        return true;
    }
    void Release() {
        if (charged_ && budget_)
            budget_->Give(charged_);
        charged_ = 0;
    }

private:
    RequestBudget* const budget_;
    const uint64_t own_;
    uint64_t charged_ = 0;
};

}  // namespace vordad
