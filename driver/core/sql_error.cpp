#include "core/sql_error.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/api_frame.h"
#include "core/profile.h"
#include "core/text_copy.h"

namespace vordo {

namespace {

// The Debug setting, read on the first SQLError of the process.
long DebugSetting() {
    static long value = [] {
        long v = ProfileInt("Debug", "Debug", 0);
        return v < 0 ? 1L : v;
    }();
    return value;
}

// The handle SQLError reads: the statement, else the connection, else the
// environment.
HandleKind ChooseHandle(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, const void*& handle) {
    if (hstmt) {
        handle = hstmt;
        return HandleKind::Statement;
    }
    if (hdbc) {
        handle = hdbc;
        return HandleKind::Connection;
    }
    handle = henv;
    return henv ? HandleKind::Environment : HandleKind::None;
}

// Builds "[QTX][Vorda ODBC Client]text" and the optional " (file,line)".
bool BuildMessage(const ErrorData& record, long debug, String& message) {
    if (!message.SetString("[QTX]"))
        return false;
    if (!message.Concatenate(record.source == SOURCE_DRIVER ? "[Vorda ODBC Client] " : "[Vorda ODBC Server] "))
        return false;
    if (!message.Concatenate(record.text))
        return false;
    if (debug) {
        char line[32];
        snprintf(line, sizeof line, "%d)", static_cast<int>(record.line));
        if (!message.Concatenate(" (") || !message.Concatenate(record.file) || !message.Concatenate(", ") ||
            !message.Concatenate(line))
            return false;
    }
    return true;
}

}  // namespace

SQLRETURN ErrorCall(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                    SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
    long debug = DebugSetting();
    TraceLine('A', 2, "SQLError: henv=0x%08lx, hdbc=0x%08lx, hstmt=0x%08lx, cbErrorMsgMax=%d", Hex(henv), Hex(hdbc),
              Hex(hstmt), cbErrorMsgMax);
    const void* given = nullptr;
    HandleKind kind = ChooseHandle(henv, hdbc, hstmt, given);
    CallGuard guard(given, kind);
    HandleObject* handle = guard.Object();
    if (kind != HandleKind::None && !handle)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_INVALID_HANDLE));

    ErrorData* last = handle ? handle->errors.Last() : nullptr;
    if (!last) {
        if (szSqlState)
            memcpy(szSqlState, "00000", 6);
        if (pfNativeError)
            *pfNativeError = 0;
        if (pcbErrorMsg)
            *pcbErrorMsg = 0;
        if (cbErrorMsgMax > 0 && szErrorMsg)
            *szErrorMsg = '\0';
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_NO_DATA_FOUND));
    }
    handle->errors.Remove(last);
    std::unique_ptr<ErrorData> record(last);

    if (szSqlState) {
        // A state is five characters; a longer one from a server is cut.
        size_t n = strnlen(record->state.Text(), 5);
        memcpy(szSqlState, record->state.Text(), n);
        szSqlState[n] = '\0';
    }
    if (pfNativeError)
        *pfNativeError = record->codes;

    String message;
    bool built = BuildMessage(*record, debug, message);
    record.reset();
    if (!built)
        return static_cast<SQLRETURN>(TraceReturnCode(SQL_ERROR));

    uint32_t length = message.Length();
    if (pcbErrorMsg)
        *pcbErrorMsg = static_cast<SQLSMALLINT>(length > 32767 ? 32767 : length);
    TraceLine('A', 1, " ErrorMsg=\"%s\"", message.Text());

    // A size of 0 asks for the length alone and is answered in full; a
    // negative one is not usable, and the caller learns the message did
    // not reach it.
    bool cut = CopyTextOut(message.Text(), length, szErrorMsg, cbErrorMsgMax).truncated;
    SQLRETURN rc = cbErrorMsgMax != 0 && cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    return static_cast<SQLRETURN>(TraceReturnCode(rc));
}

}  // namespace vordo
