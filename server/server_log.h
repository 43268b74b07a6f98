// The server's log: one timestamped line per event, from any thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace vordad {

class ServerLog {
public:
    ServerLog() = default;
    ~ServerLog();
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;

    // Appends to path; stderr until then or when path is empty.
    bool Open(const std::string& path, std::string& error);
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    FILE* file_ = nullptr;
};

// The line of an event that may come in a flood (wrong cancel keys, closes
// at the door, failed accepts): logged at most once a second, each line
// with the count of those not logged since the one before, so that a flood
// cannot flood the log. Any thread.
class LineThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kEvery{1};

    explicit LineThrottle(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

    // True when a line is due now; missed: how many were not logged
    // before it.
    bool Due(unsigned long long& missed);

private:
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    bool logged_ = false;
    Clock::time_point last_;
    unsigned long long missed_ = 0;
};

// Text from a client as it may stand in a log line: control characters
// become '?', and long texts are cut.
std::string Printable(const std::string& text);

}  // namespace vordad
