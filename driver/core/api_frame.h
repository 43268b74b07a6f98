// The frame every exported ODBC function runs in: the entry trace, the handle
// lookup and its call lock, clearing the handle's records, the work, and the
// traced return code (SQL_SUCCESS_WITH_INFO for a success that queued the
// server's notices). An unknown handle gets SQL_INVALID_HANDLE. Whatever the
// entry line or the work throws ends inside the frame (core/call_boundary.h):
// out of memory becomes the memory record on the handle, anything else the
// internal error, and the call returns SQL_ERROR.
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

#include "core/call_boundary.h"
#include "core/call_guard.h"
#include "core/api_trace.h"

namespace vordo {

enum class ClearRecords { Yes, No };

inline unsigned long Hex(const void* handle) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)); }

// The entry line of a function, formatted only when category A level 2 is on.
// The formats are the entry points' literals, carried by the lambda, which
// clang cannot see.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#endif
template <class... Args>
auto Entry(const char* format, Args... args) {
    return [=] { TraceLine('A', 2, format, args...); };
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Queues the record of what a call threw; SQL_ERROR.
inline SQLRETURN PushThrown(HandleObject& handle, Thrown thrown) {
    return VORDO_PUSH(handle, SQL_ERROR, ThrownDiag(thrown));
}

// The call whose entry line or arguments threw, without its work: the
// handle's lookup and lock, its records cleared, the record of the throw.
SQLRETURN ThrownCall(const void* handle, HandleKind kind, ClearRecords clear, Thrown thrown);

// The entry line, run on a copy made in the branch that writes it: a throw
// region around the original would keep its captured arguments in memory,
// stored on the path of every call, traced or not.
template <class EntryTrace>
Thrown TraceEntry(const EntryTrace& entry) {
    EntryTrace line = entry;
    return Catching(line);
}

// T is a handle class: it names its kind in the table as T::kHandleKind.
// An entry line that throws leaves the work undone: the call fails with
// its record as the work's would.
template <class T, class EntryTrace, class Work>
SQLRETURN ApiCall(const void* handle, EntryTrace&& entry, Work&& work, ClearRecords clear = ClearRecords::Yes) {
    if (TraceOn('A', 2)) {  // every entry line is category A level 2
        Thrown thrown = TraceEntry(entry);
        if (thrown != Thrown::Nothing)
            return ThrownCall(handle, T::kHandleKind, clear, thrown);
    }
    CallGuard guard(handle, T::kHandleKind);
    T* object = static_cast<T*>(guard.Object());
    if (!object)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_INVALID_HANDLE));
    if (clear == ClearRecords::Yes)
        object->ClearErrors();
    SQLRETURN rc;
    NoticeWatch notices;
    Thrown thrown = Catching([&] { rc = static_cast<SQLRETURN>(work(*object)); });
    if (thrown != Thrown::Nothing)
        rc = PushThrown(*object, thrown);
    // The server's notices are records to read: the call says so.
    if (rc == SQL_SUCCESS && notices.Raised())
        rc = SQL_SUCCESS_WITH_INFO;
    return static_cast<SQLRETURN>(TraceReturnCode(rc));
}

// The same for a call whose arguments are made before its entry line (the
// wide functions' texts, in UTF-8): prepare() returns them, entry(args)
// traces them and work(object, args) uses them. They are made and destroyed
// inside the frame, so that what making them throws is the call's record.
template <class T, class Prepare, class EntryTrace, class Work>
SQLRETURN ApiCallWith(const void* handle, Prepare&& prepare, EntryTrace&& entry, Work&& work,
                      ClearRecords clear = ClearRecords::Yes) {
    SQLRETURN rc = SQL_ERROR;
    Thrown thrown = Catching([&] {
        auto args = prepare();
        rc = ApiCall<T>(
            handle, [&] { entry(args); }, [&](T& object) { return work(object, args); }, clear);
    });
    if (thrown == Thrown::Nothing)
        return rc;
    // The arguments could not be made: no entry line, the call's record.
    return ThrownCall(handle, T::kHandleKind, clear, thrown);
}

// The frame of what runs without a handle's call lock: SQLAllocEnv, which
// has no handle yet; SQLError, which must not add a record to the queue it
// reads (an application reads until none is left); SQLCancel of a call
// running on another thread, whose lock that call holds. What the work
// throws makes the call SQL_ERROR, without a record.
template <class Work>
SQLRETURN UnlockedCall(Work&& work) {
    SQLRETURN rc = SQL_ERROR;
    if (Catching([&] { rc = static_cast<SQLRETURN>(work()); }) != Thrown::Nothing)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_ERROR));
    return rc;
}

}  // namespace vordo
