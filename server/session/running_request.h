// The request a session is running, as the threads that may interrupt it
// see it: a cancel connection, the deadline and gone-client watchers, the
// server stopping. The engine's interrupt (PostgreSQL's cancel opens a TCP
// connection and waits for it) runs after the lock is let go; the request
// does not end, nor the connection go, until it has returned.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "backends/backend.h"

namespace vordad {

// Why the running request was interrupted.
enum class Interruption { None, Canceled, TimedOut, ClientGone, Stopping };

// Always owned by a shared_ptr: an interrupt delivered aside holds one.
class RunningRequest : public std::enable_shared_from_this<RunningRequest> {
public:
    explicit RunningRequest(BackendConnection* connection) : connection_(connection) {}
    RunningRequest(const RunningRequest&) = delete;
    RunningRequest& operator=(const RunningRequest&) = delete;

    // Around each request, on the session's thread. Begin returns the
    // request's serial number, never 0; with stopping it is interrupted at
    // once. End waits for an interrupt on its way to the engine, so that
    // none reaches the next request, and says why this one was.
    uint64_t Begin(uint32_t statementId, bool stopping);
    Interruption End();

    // A cancel of statementId (0: whatever statement the request runs);
    // false when it is not running one, or was interrupted already.
    bool Cancel(uint32_t statementId);
    // Interrupts the request of that serial number (0: whichever runs),
    // unless it has been interrupted already.
    bool Interrupt(Interruption why, uint64_t serial = 0);
    // The same, the engine's interrupt on a thread of its own, for a
    // caller that has others to interrupt (a watcher, the server stopping)
    // and may not wait for one engine that is slow to answer.
    bool InterruptAside(Interruption why, uint64_t serial = 0);
    // The serial number of the request running and not yet interrupted;
    // 0 for none.
    uint64_t Running() const;

    // Afterwards nothing reaches the connection, which may be closed:
    // waits for an interrupt on its way to it.
    void Detach();

private:
    // Under mutex_: the request is marked interrupted and the connection
    // pinned; the caller then calls Deliver without the lock.
    BackendConnection* Claim(Interruption why);
    // Claim under the lock, for the request of that serial number (0:
    // whichever runs).
    BackendConnection* ClaimSerial(Interruption why, uint64_t serial);
    void Deliver(BackendConnection* connection);

    mutable std::mutex mutex_;
    std::condition_variable delivered_;
    BackendConnection* connection_;
    bool busy_ = false;
    uint32_t statement_ = 0;  // of the request in progress; 0 for none
    uint64_t serial_ = 0;
    Interruption reason_ = Interruption::None;
    unsigned delivering_ = 0;  // interrupts on their way, outside mutex_
};

}  // namespace vordad
