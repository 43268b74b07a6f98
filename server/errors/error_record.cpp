/*
 * Fills in error records, either from a finished text or by formatting one first and handing it to
 * MakeError.
 */
#include "errors/error_record.h"

#include <cstdarg>
#include <cstdio>

namespace vordad {

ServerError MakeError(ServerState state, int32_t native, std::string text, const char* file, int line) {
    ServerError e;
    e.sqlstate = state.Text();
    e.native = native;
    e.text = std::move(text);
    e.file = file;
    e.line = line;
    return e;
}

ServerError MakeErrorF(ServerState state, int32_t native, const char* file, int line, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // A text longer than 511 characters is cut, and the buffer stays terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return MakeError(state, native, text, file, line);
}

}  // namespace vordad
