// ErrorData: one diagnostic record, and the per-handle queue that holds them.
#pragma once

#include <atomic>

#include <sqltypes.h>

#include <cstdint>

#include "core/diagnostics.h"
#include "core/handle_table.h"
#include "base/list.h"
#include "base/string.h"

namespace vordo {

constexpr int32_t SOURCE_DRIVER = 1;
constexpr int32_t SOURCE_SERVER = 2;

class ErrorData : public CQLListItem {
public:
    // pNC form: texts NUL-terminated.
    bool Setup(int32_t source, int32_t codes, const char* state, const char* text, const char* file, int32_t line);
    // String form, for the server's records.
    bool Setup(int32_t source, int32_t codes, const String& state, const String& text, const String& file,
               int32_t line);

    int32_t source = 0;
    int32_t codes = 0;
    String state;
    String text;
    String file;
    int32_t line = 0;
};

using ErrorList = TypedList<ErrorData>;

// The base of the three handle objects: each keeps its own queue of records.
class HandleObject : public CQLListItem {
public:
    ~HandleObject() override;
    void ClearErrors() { errors.DeleteAll(); }
    // Queues a driver record; returns rc, the call's return code, whatever
    // happens to the record.
    SQLRETURN PushError(SQLRETURN rc, int32_t native, const char* state, const char* text, const char* file,
                        int32_t line);
    SQLRETURN PushError(SQLRETURN rc, const Diag& d, const char* file, int32_t line) {
        return PushError(rc, d.native, d.state, d.text, file, line);
    }

    ErrorList errors;

    // Set while registered (handle_table.h); a call runs under *lock.
    HandleKind kind = HandleKind::None;
    CallLock* lock = nullptr;
    HandleObject* tableNext = nullptr;
};

// Whether the server's notices were queued while the running call worked
// (exchange/outcome.h): the call frame (api_frame.h) makes such a call's
// SQL_SUCCESS SQL_SUCCESS_WITH_INFO, whichever handle the records went to.
// One per frame, on its thread; a frame inside another counts for both.
// A process that never had a notice pays one load per frame: in a shared
// library each look-up of a thread_local is a call, and every ODBC call
// would pay for it.
class NoticeWatch {
public:
    NoticeWatch() {
        if (!everNoted_.load(std::memory_order_relaxed))
            return;
        raised_ = &Raising();
        outer_ = *raised_;
        *raised_ = false;
    }
    ~NoticeWatch() {
        if (raised_)
            *raised_ = *raised_ || outer_;
    }
    NoticeWatch(const NoticeWatch&) = delete;
    NoticeWatch& operator=(const NoticeWatch&) = delete;

    bool Raised() const {
        if (raised_)
            return *raised_;
        // None on any thread before this frame: one this call queued is on
        // this thread's flag.
        return everNoted_.load(std::memory_order_relaxed) && Raising();
    }
    static void Note() {
        everNoted_.store(true, std::memory_order_relaxed);
        Raising() = true;
    }

private:
    static bool& Raising();
    static std::atomic<bool> everNoted_;

    bool* raised_ = nullptr;
    bool outer_ = false;
};

}  // namespace vordo

// Queues a record of the diagnostics table on a handle object, with this place.
#define VORDO_PUSH(object, rc, d) ((object).PushError((rc), (d), __FILE_NAME__, __LINE__))
