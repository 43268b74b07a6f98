// The frame every exported ODBC function runs in: the entry trace, the handle
// lookup and its call lock, clearing the handle's records, the work, and the
// traced return code. An unknown handle gets SQL_INVALID_HANDLE.
#pragma once

#include <cstdint>

#include <sql.h>
#include <sqlext.h>

#include "core/call_guard.h"
#include "core/api_trace.h"

namespace vordo {

enum class ClearRecords { Yes, No };

inline unsigned long Hex(const void* handle) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)); }

// The entry line of a function, formatted only when category A level 2 is on.
template <class... Args>
auto Entry(const char* format, Args... args) {
    return [=] { TraceLine('A', 2, format, args...); };
}

// T is a handle class: it names its kind in the table as T::kHandleKind.
template <class T, class EntryTrace, class Work>
SQLRETURN ApiCall(const void* handle, EntryTrace&& entry, Work&& work, ClearRecords clear = ClearRecords::Yes) {
    if (TraceOn('A', 2))  // every entry line is category A level 2
        entry();
    CallGuard guard(handle, T::kHandleKind);
    T* object = static_cast<T*>(guard.Object());
    if (!object)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_INVALID_HANDLE));
    if (clear == ClearRecords::Yes)
        object->ClearErrors();
    return static_cast<SQLRETURN>(TraceReturnCode(work(*object)));
}

}  // namespace vordo
