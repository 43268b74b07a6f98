/*
 * Starts vordad as a child process, learns its port from the first line it prints, and later
 * signals it and collects its exit status. The constructor blocks until that line or the end of
 * the output arrives, so Started and Port are settled once it returns. Stop resets pid_, which
 * marks the child as already collected.
 */
#include "client/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace vtest {

ServerProcess::ServerProcess(std::vector<std::string> extraArgs, bool withDatabase) {
    std::vector<std::string> args = {VORDO_VORDAD_PATH, "--listen", "127.0.0.1", "--port", "0",
                                     "--log", dir_.File("vordad.log")};
    if (withDatabase) {
        args.push_back("--database");
        args.push_back(dir_.File("test.db"));
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the stdio buffers copied from the test process.
        _exit(127);
    }
    // While the parent held this write end open, a child that died early would never produce end
    // of file and the read loop would hang.
    close(out[1]);
    // The server prints its address once it listens; until then nothing.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const char* prefix = "vordad listening on 127.0.0.1:";
    if (line.compare(0, strlen(prefix), prefix) == 0)
        port_ = atoi(line.c_str() + strlen(prefix));
}

ServerProcess::~ServerProcess() { Stop(); }

std::string ServerProcess::LogText() const { return ReadFile(dir_.File("vordad.log")); }

bool ServerProcess::WaitForLog(const std::string& text) const {
    // The log is written right after the event; poll the file a bounded
    // number of times rather than sleeping a fixed time.
    for (int i = 0; i < 2000; ++i) {
        if (LogText().find(text) != std::string::npos)
            return true;
        // With no descriptors, poll is just a 5 ms pause, so the whole wait lasts roughly 10
        // seconds at most.
        poll(nullptr, 0, 5);
    }
    return false;
}

long ServerProcess::PeakMemoryKb() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
    }
    return -1;
}

int ServerProcess::Stop(int signal) {
    // Besides making repeated calls harmless, this keeps kill from getting pid -1, which would
    // signal every process the user may reach.
    if (pid_ <= 0)
        return exitStatus_;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitStatus_;
}

}  // namespace vtest
