// The frame every exported ODBC function runs in: the process-wide lock, the
// entry trace, the handle lookup, clearing the handle's records, the work,
// and the traced return code. An unknown handle gets SQL_INVALID_HANDLE.
#pragma once

#include <cstdint>
#include <mutex>

#include <sql.h>
#include <sqlext.h>

#include "core/registry.h"
#include "core/trace.h"

namespace vordo {

// Calls run one at a time: the registry's cursors, the trace log and the
// process-wide values are shared by every call.
std::recursive_mutex& ApiMutex();

enum class ClearRecords { Yes, No };

inline unsigned long Hex(const void* handle) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)); }

// The entry line of a function, formatted only when category A level 2 is on.
template <class... Args>
auto Entry(const char* format, Args... args) {
    return [=] { TraceLine('A', 2, format, args...); };
}

template <class T, class EntryTrace, class Work>
SQLRETURN ApiCall(const void* handle, EntryTrace&& entry, Work&& work,
                  ClearRecords clear = ClearRecords::Yes) {
    std::lock_guard<std::recursive_mutex> guard(ApiMutex());
    entry();
    T* object = FindHandle<T>(handle);
    if (!object)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_INVALID_HANDLE));
    if (clear == ClearRecords::Yes)
        object->ClearErrors();
    return static_cast<SQLRETURN>(TraceReturnCode(work(*object)));
}

}  // namespace vordo
