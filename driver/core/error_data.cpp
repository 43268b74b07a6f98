#include "core/error_data.h"

#include <memory>
#include <mutex>

#include "core/call_lock.h"
#include "base/trace.h"

namespace vordo {

std::atomic<bool> NoticeWatch::everNoted_{false};

bool& NoticeWatch::Raising() {
    static thread_local bool raised = false;
    return raised;
}

bool ErrorData::Setup(int32_t src, int32_t nativeCode, const char* st, const char* txt, const char* fileName,
                      int32_t lineNumber) {
    TraceLine('P', 2, "ErrorData::Setup (pNC): \n     Source=%d, Codes=%d, State=%s, Text=%s, File=%s, Line=%d", src,
              nativeCode, st ? st : "", txt ? txt : "", fileName ? fileName : "", lineNumber);
    source = src;
    codes = nativeCode;
    line = lineNumber;
    return state.SetString(st) && text.SetString(txt) && file.SetString(fileName);
}

bool ErrorData::Setup(int32_t src, int32_t nativeCode, const String& st, const String& txt, const String& fileName,
                      int32_t lineNumber) {
    TraceLine('P', 2, "ErrorData::Setup (String): \n     Source=%d, Codes=%d, State=%s, Text=%s, File=%s, Line=%d", src,
              nativeCode, st.Text(), txt.Text(), fileName.Text(), lineNumber);
    source = src;
    codes = nativeCode;
    line = lineNumber;
    return state.SetString(st) && text.SetString(txt) && file.SetString(fileName);
}

// Objects also die inside their owners (a connection's statements), not only
// through a free call: each leaves the table itself. A connection's own lock
// is gone by now (a member of it); it counted its departure when unlinked.
HandleObject::~HandleObject() {
    if (kind == HandleKind::None)
        return;
    std::lock_guard<std::mutex> guard(RegistryMutex());
    HandleKind was = kind;
    UnregisterHandle(this);
    if (was != HandleKind::Connection)
        lock->departures.fetch_add(1, std::memory_order_relaxed);
}

SQLRETURN HandleObject::PushError(SQLRETURN rc, int32_t native, const char* state, const char* text, const char* file,
                                  int32_t line) {
    std::unique_ptr<ErrorData> record(new ErrorData);
    if (record && record->Setup(SOURCE_DRIVER, native, state, text, file, line))
        errors.Append(record.release());
    return rc;
}

}  // namespace vordo
