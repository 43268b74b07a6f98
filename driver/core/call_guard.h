// Finds a handle's object and holds its call lock for the length of a call.
#pragma once

#include "core/call_lock.h"
#include "core/error_data.h"
#include "core/handle_table.h"

namespace vordo {

class CallGuard {
public:
    CallGuard(const void* handle, HandleKind kind) {
        {
            std::lock_guard<std::mutex> registry(RegistryMutex());
            HandleObject* found = FindRegistered(handle, kind);
            if (!found)
                return;
            lock_ = found->lock;
            ++lock_->pins;
        }
        lock_->mutex.lock();
        // The handle may have been freed while this thread waited.
        std::lock_guard<std::mutex> registry(RegistryMutex());
        HandleObject* found = FindRegistered(handle, kind);
        if (found && found->lock == lock_)
            object_ = found;
    }

    ~CallGuard() {
        if (!lock_)
            return;
        lock_->mutex.unlock();
        HandleObject* doomed = nullptr;
        {
            std::lock_guard<std::mutex> registry(RegistryMutex());
            if (--lock_->pins == 0 && lock_->unlinked)
                doomed = lock_->owner;
        }
        delete doomed;
    }

    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    HandleObject* Object() const { return object_; }

private:
    CallLock* lock_ = nullptr;
    HandleObject* object_ = nullptr;
};

}  // namespace vordo
