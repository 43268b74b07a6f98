// Finds a handle's object and holds its call lock for the length of a call.
#pragma once

#include "core/call_lock.h"
#include "core/error_data.h"
#include "core/handle_table.h"

namespace vordo {

class CallGuard {
public:
    CallGuard(const void* handle, HandleKind kind) {
        HandleObject* found;
        unsigned departures;
        {
            std::lock_guard<std::mutex> registry(LookupMutex(handle));
            found = FindRegistered(handle, kind);
            if (!found)
                return;
            lock_ = found->lock;
            // Under the handle's shard lock, so ordered before its unlinking.
            lock_->pins.fetch_add(1, std::memory_order_relaxed);
            departures = lock_->departures.load(std::memory_order_relaxed);
        }
        lock_->mutex.lock();
        if (lock_->departures.load(std::memory_order_relaxed) == departures) {
            object_ = found;
            return;
        }
        // A handle under this lock was freed while this thread waited: maybe this one.
        std::lock_guard<std::mutex> registry(LookupMutex(handle));
        found = FindRegistered(handle, kind);
        if (found && found->lock == lock_)
            object_ = found;
    }

    ~CallGuard() {
        if (!lock_)
            return;
        CallLock* lock = lock_;
        lock->mutex.unlock();
        if (lock->pins.fetch_sub(1, std::memory_order_acq_rel) == 1 && lock->unlinked.load(std::memory_order_acquire))
            delete lock->owner;
    }

    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    HandleObject* Object() const { return object_; }

private:
    CallLock* lock_ = nullptr;
    HandleObject* object_ = nullptr;
};

}  // namespace vordo
