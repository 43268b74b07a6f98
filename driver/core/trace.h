// The trace log: one line per event, "(pid) C<level>: text", written when a
// log file is open and the category's level reaches the line's level.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vordo {

extern FILE* g_traceFile;
extern int8_t g_traceLevels[26];

inline bool TraceOn(char category, int level) {
    return g_traceFile && category >= 'A' && category <= 'Z' && g_traceLevels[category - 'A'] >= level;
}

void TraceLine(char category, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void TraceStringArg(char category, int level, const char* name, const char* value);
void TraceApiArg(const char* name, const char* value, long length);
int TraceReturnCode(int code);
void TraceDump(const char* title, const void* buffer, long length);

void TraceInit();
// Installs a level table parsed from mode and the log file (or none).
void TraceSetMode(const char* mode, FILE* file);
void TraceClose();

// Name of an ODBC return code, or null for codes without one.
const char* ReturnCodeName(int code);

// The 24-character date and time of the header and footer lines.
void FormatTraceDate(char out[32]);

// Stands in the trace wherever a password would appear.
inline constexpr const char* kPasswordMask = "********";

constexpr long kTraceDumpLimit = 16384;

}  // namespace vordo
