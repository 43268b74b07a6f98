// What may interrupt the requests of the server's sessions: a cancel
// connection with the session's key (CancelKeys), its statement's query
// timeout (RequestDeadlines), its client gone (GoneClientWatch), the server
// stopping. Each piece has its own lock, held only to find a request; the
// engine's interrupt runs outside every lock but the request's own pin
// (RunningRequest), so a slow one holds up no other session.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "backends/backend.h"
#include "session/cancel_keys.h"
#include "session/gone_client_watch.h"
#include "session/request_deadlines.h"
#include "session/running_request.h"

namespace vordad {

class RequestInterrupts {
public:
    // A session's connection, with a new key whose digits go to hexKey;
    // null when the system's random source fails (the session then offers
    // no key and cannot be interrupted). fd: its socket, watched while a
    // request runs; -1 for none.
    std::shared_ptr<RunningRequest> Register(uint64_t session, BackendConnection* connection, std::string& hexKey,
                                             int fd = -1);
    // Afterwards nothing interrupts the connection: it may be closed.
    void Unregister(const std::shared_ptr<RunningRequest>& request);

    // What a cancel request did.
    enum class CancelOutcome { NotAKey, NothingRunning, Interrupted };
    // The request of a cancel connection: digits is the key's text. When it
    // is some session's key, that session's number goes to session, and
    // its running request is interrupted when its statement is statementId,
    // or with statementId 0 whatever it is.
    CancelOutcome Cancel(const std::string& digits, uint32_t statementId, uint64_t& session);

    // Around each request of a session; timeoutSeconds 0 for no deadline.
    void Begin(const std::shared_ptr<RunningRequest>& request, uint32_t statementId, uint32_t timeoutSeconds);
    // Why the request was interrupted, if it was.
    Interruption End(RunningRequest& request) { return request.End(); }

    // The server stops: every running request is interrupted, and every
    // one begun from now on.
    void InterruptAll();

private:
    std::atomic<bool> stopping_{false};
    CancelKeys keys_;
    RequestDeadlines deadlines_;
    GoneClientWatch goneClients_;
};

}  // namespace vordad
