// The server's log: one timestamped line per event, from any thread.
#pragma once

#include <cstdio>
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

// Text from a client as it may stand in a log line: control characters
// become '?', and long texts are cut.
std::string Printable(const std::string& text);

}  // namespace vordad
