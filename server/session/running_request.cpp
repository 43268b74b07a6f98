#include "session/running_request.h"

#include <system_error>
#include <thread>

namespace vordad {

uint64_t RunningRequest::Begin(uint32_t statementId, bool stopping) {
    BackendConnection* stop = nullptr;
    uint64_t serial;
    {
        // End waited for the last request's interrupts: none is on its way.
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = true;
        statement_ = statementId;
        serial = ++serial_;
        reason_ = Interruption::None;
        // Under the lock: an interrupt claimed from now on is not undone.
        if (connection_)
            connection_->ClearInterrupt();
        if (stopping)
            stop = Claim(Interruption::Stopping);
    }
    if (stop)
        Deliver(stop);
    return serial;
}

Interruption RunningRequest::End() {
    std::unique_lock<std::mutex> lock(mutex_);
    delivered_.wait(lock, [this] { return delivering_ == 0; });
    busy_ = false;
    statement_ = 0;
    Interruption reason = reason_;
    reason_ = Interruption::None;
    return reason;
}

bool RunningRequest::Cancel(uint32_t statementId) {
    BackendConnection* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (statement_ != 0 && (statementId == 0 || statement_ == statementId))
            target = Claim(Interruption::Canceled);
    }
    if (!target)
        return false;
    Deliver(target);
    return true;
}

BackendConnection* RunningRequest::ClaimSerial(Interruption why, uint64_t serial) {
    std::lock_guard<std::mutex> lock(mutex_);
    return serial == 0 || serial == serial_ ? Claim(why) : nullptr;
}

bool RunningRequest::Interrupt(Interruption why, uint64_t serial) {
    BackendConnection* target = ClaimSerial(why, serial);
    if (!target)
        return false;
    Deliver(target);
    return true;
}

bool RunningRequest::InterruptAside(Interruption why, uint64_t serial) {
    BackendConnection* target = ClaimSerial(why, serial);
    if (!target)
        return false;
    // At most one per request, as each is interrupted once; Detach and End
    // wait for it, so it never outlives the connection.
    try {
        std::thread([self = shared_from_this(), target] { self->Deliver(target); }).detach();
    } catch (const std::system_error&) {
        Deliver(target);  // no thread to be had: the caller waits instead
    }
    return true;
}

uint64_t RunningRequest::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_ && connection_ && reason_ == Interruption::None ? serial_ : 0;
}

void RunningRequest::Detach() {
    std::unique_lock<std::mutex> lock(mutex_);
    connection_ = nullptr;
    delivered_.wait(lock, [this] { return delivering_ == 0; });
}

BackendConnection* RunningRequest::Claim(Interruption why) {
    if (!busy_ || !connection_ || reason_ != Interruption::None)
        return nullptr;
    reason_ = why;
    ++delivering_;
    return connection_;
}

void RunningRequest::Deliver(BackendConnection* connection) {
    connection->Interrupt();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --delivering_;
    }
    delivered_.notify_all();
}

}  // namespace vordad
