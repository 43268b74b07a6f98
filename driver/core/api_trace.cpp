/*
 * Formats the arguments and return codes of ODBC calls for the log that TraceInit opens. Both
 * trace functions first test category A level 2, so an untraced call formats nothing.
 */
#include "core/api_trace.h"

#include <cstdio>
#include <cstring>

#include "core/profile.h"

namespace vordo {

void TraceApiArg(const char* name, const char* value, long length) {
    if (!TraceOn('A', 2))
        return;
    if (!value) {
        TraceLine('A', 2, " %s=[%s]", name, "<null>");
        return;
    }
    if (length == -1) {  // SQL_NULL_DATA
        TraceLine('A', 2, " %s=[%s]", name, "<null data>");
        return;
    }
    // A positive length is only an upper bound: 10 with "abc" gives 3. Negative lengths not
    // handled above give 0 and print as [].
    long n = length;
    if (length == -3)  // SQL_NTS
        n = static_cast<long>(strlen(value));
    else if (n < 0)
        n = 0;
    else
        n = static_cast<long>(strnlen(value, static_cast<size_t>(n)));
    // 80 characters print whole, 81 are cut to 80 and dotted. The precision bounds the read, as
    // the text may lack a NUL.
    if (length > 80 || (length == -3 && n > 80))
        TraceLine('A', 2, " %s=[%.80s...]", name, value);
    else
        TraceLine('A', 2, " %s=[%.*s]", name, static_cast<int>(n), value);
}

const char* ReturnCodeName(int code) {
    switch (code) {
    case -1: return "SQL_ERROR";
    case 0: return "SQL_SUCCESS";
    case 1: return "SQL_SUCCESS_WITH_INFO";
    case 2: return "SQL_STILL_EXECUTING";
    case 99: return "SQL_NEED_DATA";
    case 100: return "SQL_NO_DATA_FOUND";
    default: return nullptr;
    }
}

int TraceReturnCode(int code) {
    if (TraceOn('A', 2)) {
        const char* name = ReturnCodeName(code);
        if (name) {
            TraceLine('A', 2, "Return code: %s\n", name);
        } else {
            // SQL_INVALID_HANDLE, for one, comes here and prints as "-2 (unknown)".
            char number[32];
            snprintf(number, sizeof number, "%d (unknown)", code);
            TraceLine('A', 2, "Return code: %s\n", number);
        }
    }
    return code;
}

void TraceInit() {
    char logFile[256];
    char logMode[256];
    ProfileString("Debug", "LogFile", "", logFile, sizeof logFile);
    ProfileString("Debug", "LogMode", "", logMode, sizeof logMode);
    FILE* file = nullptr;
    // Without a LogFile the mode is still set, with a null file.
    if (logFile[0])
        file = fopen(logFile, "ae");
    TraceSetMode(logMode, file);
}

}  // namespace vordo
