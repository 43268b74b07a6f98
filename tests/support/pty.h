// A child process whose controlling terminal is a new pseudo-terminal, for
// tests of what the driver shows and reads on /dev/tty.
#pragma once

#include <functional>
#include <string>

namespace vtest {

class PtyProcess {
public:
    // Runs body in the child; its result is the child's exit code.
    explicit PtyProcess(const std::function<int()>& body);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Reads the terminal until text has appeared; false if the child ended first.
    bool WaitFor(const std::string& text);
    // Types keys on the terminal.
    void Send(const std::string& keys);
    // Reads the rest of the output and returns the child's exit code (-1 if it died).
    int Finish();
    // Everything the child wrote to the terminal so far.
    const std::string& Output() const { return output_; }

private:
    bool ReadSome();

    int master_ = -1;
    int pid_ = -1;
    bool finished_ = false;
    std::string output_;
};

// Runs body in a child without any controlling terminal; returns its exit code.
int RunWithoutTerminal(const std::function<int()>& body);

}  // namespace vtest
