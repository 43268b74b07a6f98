// A vordad started for a test: on 127.0.0.1, on a port the kernel picks
// (--port 0), its log in a temporary directory of its own, stopped (SIGTERM,
// then waited for) when the object goes.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "support/files.h"

namespace vtest {

class VordadProcess {
public:
    // args follow "--listen 127.0.0.1 --port 0 --log DIR/vordad.log"; with
    // withDatabase "--database DIR/test.db" comes first (leave it out to name
    // the databases in args).
    explicit VordadProcess(std::vector<std::string> args = {}, bool withDatabase = true);
    ~VordadProcess();
    VordadProcess(const VordadProcess&) = delete;
    VordadProcess& operator=(const VordadProcess&) = delete;

    // For the tiers that run again on PostgreSQL: a server on the SQLite
    // file database, or with VORDO_TEST_POSTGRES set on a PostgreSQL database
    // of that cluster named after the file, so that tests stay apart there
    // as they do with files.
    static std::unique_ptr<VordadProcess> OnDatabase(const std::string& database, std::vector<std::string> args = {});
    // Whether the servers of OnDatabase use PostgreSQL (VORDO_TEST_POSTGRES).
    static bool OnPostgres();

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    // The port as the Service of a data source.
    std::string Service() const { return std::to_string(port_); }
    pid_t Pid() const { return pid_; }
    const TempDir& Dir() const { return dir_; }
    std::string LogText() const;
    // Waits until the log holds text (the server writes it from another
    // thread after the client sees the effect).
    bool WaitForLog(const std::string& text) const;
    // Peak resident memory of the server so far, from /proc, in KiB.
    long PeakMemoryKb() const;
    // A number of /proc/PID/status ("Threads", "VmHWM"), -1 when absent.
    long StatusField(const std::string& field) const;
    // The server's user and system CPU time so far, in seconds.
    double CpuSeconds() const;
    // Waits until the server has used more CPU than since (a CpuSeconds
    // reading) by at least more: on SQLite, whose engine runs inside
    // vordad, the sign that a long statement is being computed, as an
    // idle server uses next to none.
    bool WaitForCpu(double since, double more = 0.05) const;
    // Sends signal and waits; the exit status (-1 when it did not exit
    // normally). Later calls return the same status.
    int Stop(int signal = SIGTERM);

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int out_ = -1;  // the server's stdout, open until it stops
    int port_ = 0;
    int exitStatus_ = -1;
};

// Runs the vordad program with args (a shell command line's words, quoted
// by the caller), input on its standard input, its output dropped; its
// exit status, -1 when it did not exit normally.
int RunVordad(const std::string& args, const std::string& input);

}  // namespace vtest
