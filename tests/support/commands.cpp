/*
 * Runs shell commands through a pipe and builds the environment prefix a sanitizer build needs in
 * front of them.
 */
#include "support/commands.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include "support/files.h"

namespace vtest {

std::string SanitizerPrefix() {
#if defined(__SANITIZE_ADDRESS__)
    std::istringstream maps(ReadFile("/proc/self/maps"));
    std::string line;
    while (std::getline(maps, line)) {
        // A maps line ends with the mapped file's path, so the text from the first slash is the
        // library to preload.
        size_t at = line.find('/');
        if (at != std::string::npos && line.find("libasan.so") != std::string::npos)
            return "LD_PRELOAD=" + line.substr(at) + " ASAN_OPTIONS=detect_leaks=0 ";
    }
#endif
    return "";
}

std::pair<int, std::string> RunCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "popen failed"};
    std::string output;
    std::array<char, 512> buffer;
    size_t n;
    // Draining to end of file before pclose keeps the child from blocking on a full pipe.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace vtest
