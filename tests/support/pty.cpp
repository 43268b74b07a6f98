/*
 * Forks children with or without a terminal and reports how they exit. For a terminal child, the
 * parent holds the master side: ReadSome appends what arrives to output_, WaitFor and Finish loop
 * over it, and Send types into it. finished_ records that the child has been reaped.
 */
#include "support/pty.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vtest {

namespace {
// A guard against a child that never answers; no test depends on it.
constexpr int kStuckMilliseconds = 20000;

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
}  // namespace

PtyProcess::PtyProcess(const std::function<int()>& body) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        int code = body();
        // _exit does not flush stdio, so output still buffered would be lost; it also skips the
        // exit handlers and static destructors inherited from the parent.
        fflush(stdout);
        _exit(code);
    }
}

PtyProcess::~PtyProcess() {
    // A reaped pid may belong to another process, so only an unfinished child is killed.
    if (pid_ > 0 && !finished_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

bool PtyProcess::ReadSome() {
    struct pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, kStuckMilliseconds) != 1)
        return false;
    char buffer[512];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0)
        return false;  // EIO: the child closed the terminal
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PtyProcess::WaitFor(const std::string& text) {
    // Searches all output since the start, so text split over two reads is found and text seen
    // earlier matches at once.
    while (output_.find(text) == std::string::npos)
        if (!ReadSome())
            return false;
    return true;
}

void PtyProcess::Send(const std::string& keys) {
    const char* p = keys.data();
    size_t n = keys.size();
    while (n > 0) {
        ssize_t w = write(master_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        // A write may take only part of the keys; the loop goes on with the rest.
        p += w;
        n -= static_cast<size_t>(w);
    }
}

int PtyProcess::Finish() {
    // The output is drained first because a child blocked on a full terminal could not exit.
    while (ReadSome()) {
    }
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_)
        return -1;
    finished_ = true;
    return ExitCode(status);
}

int RunWithoutTerminal(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        setsid();  // a new session has no controlling terminal
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return ExitCode(status);
}

}  // namespace vtest
