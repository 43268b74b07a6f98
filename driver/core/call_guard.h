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
        previous_ = lock_->running.load(std::memory_order_relaxed);
        if (lock_->departures.load(std::memory_order_relaxed) == departures) {
            object_ = found;
        } else {
            // A handle under this lock was freed while this thread waited: maybe this one.
            std::lock_guard<std::mutex> registry(LookupMutex(handle));
            found = FindRegistered(handle, kind);
            if (found && found->lock == lock_)
                object_ = found;
        }
        lock_->running.store(object_, std::memory_order_release);
    }

    ~CallGuard() {
        if (!lock_)
            return;
        CallLock* lock = lock_;
        lock->running.store(previous_, std::memory_order_release);
        lock->mutex.unlock();
        if (lock->pins.fetch_sub(1, std::memory_order_acq_rel) == 1 && lock->unlinked.load(std::memory_order_acquire)) {
            // Moved out before it is destroyed: the lock is a member of it.
            std::unique_ptr<HandleObject> last = std::move(lock->unlinkedOwner);
        }
    }

    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    HandleObject* Object() const { return object_; }

private:
    CallLock* lock_ = nullptr;
    HandleObject* object_ = nullptr;
    const HandleObject* previous_ = nullptr;  // of a call this one runs inside
};

}  // namespace vordo
