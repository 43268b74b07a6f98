// A vordad started by a test on a free loopback port (--port 0), with its
// database and log in a temporary directory, stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <string>
#include <vector>

#include "support/files.h"

namespace vtest {

class ServerProcess {
public:
    // withDatabase: pass --database DIR/test.db (leave it out to name the
    // databases in extraArgs).
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, bool withDatabase = true);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    const TempDir& Dir() const { return dir_; }
    std::string LogText() const;
    // Waits until the log holds text (the server writes it from another
    // thread after the client sees the effect).
    bool WaitForLog(const std::string& text) const;
    // Peak resident memory of the server so far, from /proc, in KiB.
    long PeakMemoryKb() const;
    // SIGTERM and wait; the exit status (-1 when it did not exit normally).
    // Later calls return the same status.
    int Stop(int signal = SIGTERM);

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    int exitStatus_ = -1;
};

}  // namespace vtest
