#include "server_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>

#include <sys/time.h>

namespace vordad {

namespace {
// Shared by all ServerLog objects, not one for each.
std::mutex g_logMutex;
}

ServerLog::~ServerLog() {
    if (file_)
        fclose(file_);
}

bool ServerLog::Open(const std::string& path, std::string& error) {
    if (path.empty())
        return true;
    // A failure here leaves the current output in use.
    FILE* f = fopen(path.c_str(), "a");
    if (!f) {
        error = "cannot open the log file " + path + ": " + strerror(errno);
        return false;
    }
    setvbuf(f, nullptr, _IOLBF, 0);
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (file_)
        fclose(file_);
    file_ = f;
    return true;
}

void ServerLog::Line(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    std::lock_guard<std::mutex> lock(g_logMutex);
    FILE* out = file_ ? file_ : stderr;
    fprintf(out, "%s.%03ld vordad: %s\n", stamp, static_cast<long>(now.tv_usec / 1000), text);
    fflush(out);
}

bool LineThrottle::Due(unsigned long long& missed) {
    std::lock_guard<std::mutex> lock(mutex_);
    Clock::time_point now = now_();
    if (logged_ && now - last_ < kEvery) {
        ++missed_;
        return false;
    }
    logged_ = true;
    last_ = now;
    missed = missed_;
    missed_ = 0;
    return true;
}

std::string Printable(const std::string& text) {
    constexpr size_t kMost = 200;
    std::string out;
    for (size_t i = 0; i < text.size() && i < kMost; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    if (text.size() > kMost)
        out += "...";
    return out;
}

}  // namespace vordad
