// The cancel keys of the connected sessions and the requests they are
// running: a cancel connection that holds a session's key interrupts that
// session's running statement, and a watcher interrupts a request that
// runs past its statement's query timeout, or whose client has gone. Both reach the engine only
// through BackendConnection::Interrupt, only while the request runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/backend.h"
#include "wire/extensions.h"

namespace vordad {

// Why the running request was interrupted.
enum class Interruption { None, Canceled, TimedOut, ClientGone, Stopping };

// One connected session, shared by its own thread and those that cancel.
struct CancelEntry {
    uint8_t key[vordo::kCancelKeyBytes] = {};  // fixed once registered
    uint64_t session = 0;
    int fd = -1;       // the session's socket, watched while a request runs
    std::mutex mutex;  // guards the members below
    BackendConnection* connection = nullptr;
    bool busy = false;
    uint32_t statement = 0;  // of the request in progress; 0 for none
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    Interruption reason = Interruption::None;
};

class CancelRegistry {
public:
    CancelRegistry();
    ~CancelRegistry();
    CancelRegistry(const CancelRegistry&) = delete;
    CancelRegistry& operator=(const CancelRegistry&) = delete;

    // A new key for the session's connection, its digits into hexKey; null
    // when the system's random source fails (the session then offers no
    // key and cannot be canceled).
    std::shared_ptr<CancelEntry> Register(uint64_t session, BackendConnection* connection, std::string& hexKey,
                                          int fd = -1);
    // Afterwards nothing interrupts the connection: it may be closed.
    void Unregister(const std::shared_ptr<CancelEntry>& entry);

    // What a cancel request did.
    enum class CancelOutcome { NotAKey, NothingRunning, Interrupted };
    // The request of a cancel connection: digits is the key's text. When it
    // is some session's key, that session's number goes to session, and
    // its running request is interrupted when its statement is statementId,
    // or with statementId 0 whatever it is.
    CancelOutcome Cancel(const std::string& digits, uint32_t statementId, uint64_t& session);

    // Around each request of a session; timeoutSeconds 0 for no deadline.
    void Begin(CancelEntry& entry, uint32_t statementId, uint32_t timeoutSeconds);
    // Why the request was interrupted, if it was.
    Interruption End(CancelEntry& entry);

    // The server stops: every running request is interrupted, and every
    // one begun from now on.
    void InterruptAll();

private:
    void Watch();
    // Interrupts the requests whose client has closed its end; under mutex_.
    void InterruptAbandoned();

    static constexpr std::chrono::milliseconds kClientCheck{250};

    std::mutex mutex_;  // before any entry's mutex, never after
    std::condition_variable wake_;
    uint64_t changes_ = 0;  // a deadline was set since the watcher looked
    bool stopping_ = false;
    std::atomic<bool> interruptAll_{false};
    std::vector<std::shared_ptr<CancelEntry>> entries_;
    std::thread watcher_;
};

// Equal in time independent of where the bytes differ.
bool SameKey(const uint8_t* a, const uint8_t* b, size_t length);

}  // namespace vordad
