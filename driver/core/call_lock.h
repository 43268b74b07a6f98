// The lock a call on a handle runs under. Every connection has one, shared
// by its statements, so calls on different connections run side by side;
// the environments share one. A connection freed while another thread waits
// for its lock is deleted by the last thread to let go of it (pins).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace vordo {

class HandleObject;

struct CallLock {
    CallLock();
    ~CallLock();  // where HandleObject is complete
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;

    std::recursive_mutex mutex;
    std::atomic<unsigned> pins{0};  // threads holding or waiting
    // Handles under this lock taken out of the registry so far, counted
    // after each has left the table: a waiting thread that sees the count
    // unchanged once it holds the lock knows its handle is still alive.
    std::atomic<unsigned> departures{0};
    std::atomic<bool> unlinked{false};  // unlinkedOwner is set: destroy it at the last unpin
    // The connection the lock belongs to, once it has left the registry: its
    // environment's list owned it until then. Written before unlinked.
    std::unique_ptr<HandleObject> unlinkedOwner;
    // The handle whose call holds the lock, for SQLCancel from another
    // thread, which must not wait for the lock to learn it.
    std::atomic<const HandleObject*> running{nullptr};
};

// The lock of environment calls: AllocConnect, FreeEnv, SQLError on an henv.
CallLock& EnvironmentLock();

}  // namespace vordo
