// ServerError: the one diagnostic record a failing request leaves for the
// error request, with the server's own source file and line.
#pragma once

#include <cstdint>
#include <string>

#include "errors/states.h"

namespace vordad {

struct ServerError {
    std::string sqlstate;
    int32_t native = 0;
    std::string text;
    std::string file;
    int32_t line = 0;

    bool Empty() const { return sqlstate.empty(); }
    // Keeps the text and source of a record under another state.
    void SetState(ServerState state) { sqlstate = state.Text(); }
};

// The state is a name from States (errors/states.h).
ServerError MakeError(ServerState state, int32_t native, std::string text, const char* file, int line);

// Formats the text printf-style.
ServerError MakeErrorF(ServerState state, int32_t native, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace vordad

#define VORDAD_ERROR(state, native, text) ::vordad::MakeError(state, native, text, __FILE_NAME__, __LINE__)
#define VORDAD_ERRORF(state, native, ...) ::vordad::MakeErrorF(state, native, __FILE_NAME__, __LINE__, __VA_ARGS__)
