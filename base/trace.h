// The trace log: one line per event, "(pid) C<level>: text", written when a
// log file is open and the category's level reaches the line's level. The
// driver opens it from its profile (core/api_trace.h); the codec writes its
// element lines here, and a program that never opens it pays one test.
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
void TraceDump(const char* title, const void* buffer, long length);

// Installs a level table parsed from mode and the log file (or none).
void TraceSetMode(const char* mode, FILE* file);
void TraceClose();

// The 24-character date and time of the header and footer lines.
void FormatTraceDate(char out[32]);

// Stands in the trace wherever a password would appear.
inline constexpr const char* kPasswordMask = "********";

constexpr long kTraceDumpLimit = 16384;

}  // namespace vordo
