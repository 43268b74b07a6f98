// The lock a call on a handle runs under. Every connection has one, shared
// by its statements, so calls on different connections run side by side;
// the environments share one. A connection freed while another thread waits
// for its lock is deleted by the last thread to let go of it (pins).
#pragma once

#include <mutex>

namespace vordo {

class HandleObject;

struct CallLock {
    std::recursive_mutex mutex;
    unsigned pins = 0;              // threads holding or waiting; guarded by the registry mutex
    bool unlinked = false;          // owner left the registry, delete at the last unpin
    HandleObject* owner = nullptr;  // deleted when unlinked and no longer pinned
};

// The lock of environment calls: AllocConnect, FreeEnv, SQLError on an henv.
CallLock& EnvironmentLock();

}  // namespace vordo
