/*
 * Writes the trace log: formatted lines, shortened string arguments and hex dumps. TraceSetMode
 * fills the level table and installs the file, which belongs to this code from then on and is
 * closed by the next TraceSetMode or by TraceClose. The writers first test for an open file
 * without the lock as a quick way out, then again under g_writeMutex, because another thread may
 * have closed it in between.
 */
#include "base/trace.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace vordo {

FILE* g_traceFile = nullptr;
int8_t g_traceLevels[26] = {};

namespace {

// Must outlive the stream that uses it, hence static. One is enough because TraceSetMode closes
// the old file before giving the buffer to the new one.
char g_streamBuffer[512];

// Calls on different connections trace at once; a line or a dump is written
// whole. Constant-initialised and never torn down, so the footer written at
// unload can still take it.
std::mutex g_writeMutex;

}  // namespace

void FormatTraceDate(char out[32]) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    // The blank-padded day keeps the width constant, as in "Mon May  6 07:08:09 2024".
    snprintf(out, 32, "%s %s %2d %02d:%02d:%02d %4d", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12], t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
}

void TraceLine(char category, int level, const char* format, ...) {
    if (!TraceOn(category, level))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // Formatting happens before the lock is taken, so other threads wait only for the write. Text
    // beyond 1023 characters is cut.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(g_writeMutex);
    if (!g_traceFile)
        return;
    const char* body = text;
    // A leading newline becomes a blank line in front of the prefix instead of splitting the
    // prefix from its text.
    if (*body == '\n') {
        fputc('\n', g_traceFile);
        ++body;
    }
    fprintf(g_traceFile, "(%5d) %c%d: %s\n", static_cast<int>(getpid()), category, level, body);
    fflush(g_traceFile);
}

void TraceStringArg(char category, int level, const char* name, const char* value) {
    // Testing here as well spares the strlen when the line would not be written.
    if (!TraceOn(category, level))
        return;
    if (!value)
        TraceLine(category, level, " %s=\"%s\"", name, "<null>");
    else if (strlen(value) > 80)
        TraceLine(category, level, " %s=\"%.80s...\"", name, value);
    else
        TraceLine(category, level, " %s=\"%s\"", name, value);
}

void TraceDump(const char* title, const void* buffer, long length) {
    // No category or level is tested here, so a caller that wants the dump to depend on one must
    // check it first.
    if (!g_traceFile)
        return;
    if (length < 0)
        length = 0;
    // The byte count printed below is the clamped one: a buffer of 20000 bytes is reported as
    // 16384.
    if (length > kTraceDumpLimit)
        length = kTraceDumpLimit;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    std::lock_guard<std::mutex> guard(g_writeMutex);
    if (!g_traceFile)
        return;
    fprintf(g_traceFile, "(%5d) %s\n", static_cast<int>(getpid()), title);
    fprintf(g_traceFile, "buffer contains %d bytes of data\n", static_cast<int>(length));
    // With 20 bytes, row 000 holds 16 and row 010 holds 4 plus 12 blank places, which keeps the
    // text column aligned. A row needs at most 74 bytes including the NUL.
    for (long offset = 0; offset < length; offset += 16) {
        char row[128];
        int pos = snprintf(row, sizeof row, "%03lx:", static_cast<unsigned long>(offset));
        long n = length - offset < 16 ? length - offset : 16;
        for (long i = 0; i < 16; ++i)
            pos += i < n ? snprintf(row + pos, sizeof row - pos, " %02x", bytes[offset + i])
                         : snprintf(row + pos, sizeof row - pos, "   ");
        pos += snprintf(row + pos, sizeof row - pos, " |");
        for (long i = 0; i < 16; ++i) {
            unsigned char c = i < n ? bytes[offset + i] : ' ';
            // Bytes outside printable ASCII become dots so that they cannot break up the row.
            row[pos++] = (i >= n || (c >= 0x20 && c <= 0x7e)) ? static_cast<char>(c) : '.';
        }
        row[pos++] = '|';
        row[pos++] = '\n';
        row[pos] = '\0';
        fputs(row, g_traceFile);
    }
    fflush(g_traceFile);
}

void TraceSetMode(const char* mode, FILE* file) {
    std::lock_guard<std::mutex> guard(g_writeMutex);
    memset(g_traceLevels, 0, sizeof g_traceLevels);
    const char* p = mode ? mode : "";
    // Entries apply from left to right and a letter without digits means level 1. "*1C5" gives
    // every category 1 and then C 5, while "C5*1" ends with C at 1.
    while (*p) {
        char c = *p++;
        long level = 1;
        if (*p >= '0' && *p <= '9') {
            level = 0;
            while (*p >= '0' && *p <= '9') {
                // Further digits are consumed but no longer added, which keeps a long number from
                // overflowing.
                if (level < 1000)
                    level = level * 10 + (*p - '0');
                ++p;
            }
        }
        int8_t stored = static_cast<int8_t>(level);
        if (c >= 'A' && c <= 'Z')
            g_traceLevels[c - 'A'] = stored;
        else if (c == '*')
            memset(g_traceLevels, stored, sizeof g_traceLevels);
    }
    // This also runs when file is null, so passing none closes the current log.
    if (g_traceFile)
        fclose(g_traceFile);
    g_traceFile = file;
    if (file && mode && *mode) {
        // setvbuf has to come before any other operation on the stream, so it precedes the header.
        setvbuf(file, g_streamBuffer, _IOFBF, sizeof g_streamBuffer);
        char date[32];
        FormatTraceDate(date);
        fprintf(file, "\n** %s", date);
        fprintf(file, "   Flags = [%s]\n\n", mode);
        fflush(file);
    }
}

void TraceClose() {
    std::lock_guard<std::mutex> guard(g_writeMutex);
    if (!g_traceFile)
        return;
    char date[32];
    FormatTraceDate(date);
    fprintf(g_traceFile, "\n\nEnde: %s\n\n", date);
    fclose(g_traceFile);
    // With the pointer cleared, later writers find no file and a second TraceClose does nothing.
    g_traceFile = nullptr;
}

}  // namespace vordo
