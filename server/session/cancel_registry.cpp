#include "session/cancel_registry.h"

#include <poll.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vordad {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The system's CSPRNG; false when it cannot give the bytes.
bool RandomBytes(uint8_t* out, size_t length) {
    size_t got = 0;
    while (got < length) {
        ssize_t n = getrandom(out + got, length - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

bool SameKey(const uint8_t* a, const uint8_t* b, size_t length) {
    uint8_t difference = 0;
    for (size_t i = 0; i < length; ++i)
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

CancelRegistry::CancelRegistry() : watcher_([this] { Watch(); }) {}

CancelRegistry::~CancelRegistry() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

std::shared_ptr<CancelEntry> CancelRegistry::Register(uint64_t session, BackendConnection* connection,
                                                      std::string& hexKey, int fd) {
    auto entry = std::make_shared<CancelEntry>();
    entry->session = session;
    entry->fd = fd;
    entry->connection = connection;
    std::lock_guard<std::mutex> lock(mutex_);
    // A key is never another session's: drawn again on the (never seen)
    // chance that it is.
    bool unique = false;
    while (!unique) {
        if (!RandomBytes(entry->key, sizeof entry->key))
            return nullptr;
        unique = std::none_of(entries_.begin(), entries_.end(), [&](const std::shared_ptr<CancelEntry>& e) {
            return memcmp(e->key, entry->key, sizeof entry->key) == 0;
        });
    }
    entries_.push_back(entry);
    ++changes_;  // the watcher looks at the sessions' sockets from now on
    wake_.notify_one();
    hexKey.clear();
    for (uint8_t b : entry->key) {
        hexKey += kHexDigits[b >> 4];
        hexKey += kHexDigits[b & 15];
    }
    return entry;
}

void CancelRegistry::Unregister(const std::shared_ptr<CancelEntry>& entry) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
    }
    std::lock_guard<std::mutex> lock(entry->mutex);
    entry->connection = nullptr;
}

CancelRegistry::CancelOutcome CancelRegistry::Cancel(const std::string& digits, uint32_t statementId,
                                                     uint64_t& session) {
    uint8_t key[vordo::kCancelKeyBytes];
    bool wellFormed = digits.size() == vordo::kCancelKeyDigits;
    for (size_t i = 0; wellFormed && i < sizeof key; ++i) {
        int high = HexValue(digits[2 * i]), low = HexValue(digits[2 * i + 1]);
        wellFormed = high >= 0 && low >= 0;
        key[i] = static_cast<uint8_t>(wellFormed ? high * 16 + low : 0);
    }
    if (!wellFormed)
        return CancelOutcome::NotAKey;
    std::shared_ptr<CancelEntry> target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every key is compared whole, so the time taken tells nothing of
        // how near a guess came.
        for (const std::shared_ptr<CancelEntry>& e : entries_)
            if (SameKey(e->key, key, sizeof key))
                target = e;
    }
    memset(key, 0, sizeof key);
    if (!target)
        return CancelOutcome::NotAKey;
    session = target->session;
    std::lock_guard<std::mutex> lock(target->mutex);
    if (target->connection && target->busy && target->statement != 0 &&
        (statementId == 0 || target->statement == statementId) && target->reason == Interruption::None) {
        target->reason = Interruption::Canceled;
        target->connection->Interrupt();
        return CancelOutcome::Interrupted;
    }
    return CancelOutcome::NothingRunning;
}

void CancelRegistry::Begin(CancelEntry& entry, uint32_t statementId, uint32_t timeoutSeconds) {
    {
        std::lock_guard<std::mutex> lock(entry.mutex);
        entry.busy = true;
        entry.statement = statementId;
        entry.reason = Interruption::None;
        entry.hasDeadline = timeoutSeconds > 0;
        if (entry.hasDeadline)
            entry.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        if (entry.connection) {
            entry.connection->ClearInterrupt();
            if (interruptAll_.load()) {
                entry.reason = Interruption::Stopping;
                entry.connection->Interrupt();
            }
        }
    }
    if (timeoutSeconds > 0) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++changes_;
        }
        wake_.notify_one();
    }
}

Interruption CancelRegistry::End(CancelEntry& entry) {
    std::lock_guard<std::mutex> lock(entry.mutex);
    entry.busy = false;
    entry.statement = 0;
    entry.hasDeadline = false;
    Interruption reason = entry.reason;
    entry.reason = Interruption::None;
    return reason;
}

void CancelRegistry::InterruptAll() {
    interruptAll_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::shared_ptr<CancelEntry>& e : entries_) {
        std::lock_guard<std::mutex> entryLock(e->mutex);
        if (e->busy && e->connection && e->reason == Interruption::None) {
            e->reason = Interruption::Stopping;
            e->connection->Interrupt();
        }
    }
}

void CancelRegistry::InterruptAbandoned() {
    std::vector<std::shared_ptr<CancelEntry>> running;
    std::vector<struct pollfd> fds;
    for (const std::shared_ptr<CancelEntry>& e : entries_) {
        std::lock_guard<std::mutex> entryLock(e->mutex);
        if (e->busy && e->fd >= 0 && e->reason == Interruption::None) {
            running.push_back(e);
            fds.push_back({e->fd, POLLRDHUP, 0});
        }
    }
    // The entries stay registered while mutex_ is held, so their sockets
    // stay open. A TLS session's socket is watched the same way: the peer's
    // FIN shows on the socket whatever bytes OpenSSL holds.
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR)))
            continue;
        CancelEntry& e = *running[i];
        std::lock_guard<std::mutex> entryLock(e.mutex);
        if (e.busy && e.connection && e.reason == Interruption::None) {
            e.reason = Interruption::ClientGone;
            e.connection->Interrupt();
        }
    }
}

void CancelRegistry::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // A running request whose client has gone is noticed within this.
        InterruptAbandoned();
        auto now = std::chrono::steady_clock::now();
        auto next = entries_.empty() ? std::chrono::steady_clock::time_point::max() : now + kClientCheck;
        std::vector<std::shared_ptr<CancelEntry>> expired;
        for (const std::shared_ptr<CancelEntry>& e : entries_) {
            std::lock_guard<std::mutex> entryLock(e->mutex);
            if (!e->busy || !e->hasDeadline)
                continue;
            if (e->deadline <= now)
                expired.push_back(e);
            else
                next = std::min(next, e->deadline);
        }
        if (!expired.empty()) {
            // The engine's cancel may take a round trip: not while every
            // session's registration waits.
            lock.unlock();
            for (const std::shared_ptr<CancelEntry>& e : expired) {
                std::lock_guard<std::mutex> entryLock(e->mutex);
                // The request may have ended, or another begun, meanwhile.
                if (!e->busy || !e->hasDeadline || e->deadline > std::chrono::steady_clock::now())
                    continue;
                e->hasDeadline = false;
                if (e->connection && e->reason == Interruption::None) {
                    e->reason = Interruption::TimedOut;
                    e->connection->Interrupt();
                }
            }
            lock.lock();
            continue;
        }
        uint64_t seen = changes_;
        auto changed = [&] { return stopping_ || changes_ != seen; };
        if (next == std::chrono::steady_clock::time_point::max())
            wake_.wait(lock, changed);
        else
            wake_.wait_until(lock, next, changed);
    }
}

}  // namespace vordad
