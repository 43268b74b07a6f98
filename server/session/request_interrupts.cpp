/*
 * Joins the ways a running request can be interrupted to the session that runs it. Register enters
 * a session's request object with the key and client watches, Begin and End bracket each request
 * and arm its deadline, and Unregister takes the object out again before its connection is closed.
 */
#include "session/request_interrupts.h"

#include <chrono>
#include <new>

namespace vordad {

std::shared_ptr<RunningRequest> RequestInterrupts::Register(uint64_t session, BackendConnection* connection,
                                                            std::string& hexKey, int fd) {
    std::shared_ptr<RunningRequest> request(new (std::nothrow) RunningRequest(connection));
    if (!request || !keys_.Add(session, request, hexKey))
        return nullptr;
    if (fd >= 0)
        goneClients_.Add(fd, request);
    return request;
}

void RequestInterrupts::Unregister(const std::shared_ptr<RunningRequest>& request) {
    keys_.Remove(request.get());
    goneClients_.Remove(request.get());
    deadlines_.Clear(request.get());
    // An interrupt found before the removals may still be on its way.
    request->Detach();
}

RequestInterrupts::CancelOutcome RequestInterrupts::Cancel(const std::string& digits, uint32_t statementId,
                                                           uint64_t& session) {
    std::shared_ptr<RunningRequest> target = keys_.Find(digits, session);
    if (!target)
        return CancelOutcome::NotAKey;
    return target->Cancel(statementId) ? CancelOutcome::Interrupted : CancelOutcome::NothingRunning;
}

void RequestInterrupts::Begin(const std::shared_ptr<RunningRequest>& request, uint32_t statementId,
                              uint32_t timeoutSeconds) {
    uint64_t serial = request->Begin(statementId, stopping_.load());
    if (timeoutSeconds > 0)
        deadlines_.Set(request, serial, RequestDeadlines::Clock::now() + std::chrono::seconds(timeoutSeconds));
}

void RequestInterrupts::InterruptAll() {
    // Set before the walk: a session that is idle when the walk passes has nothing to claim, and a
    // later Begin that reads the flag interrupts its own request.
    stopping_ = true;
    for (const std::shared_ptr<RunningRequest>& request : keys_.All())
        request->InterruptAside(Interruption::Stopping);
}

}  // namespace vordad
