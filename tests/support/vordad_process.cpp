#include "support/vordad_process.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace vtest {

VordadProcess::VordadProcess(const std::string& database, const std::vector<std::string>& extra) {
#ifdef VORDO_VORDAD_PATH
    int out[2];
    if (pipe(out) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> args = {VORDO_VORDAD_PATH, "--listen", "127.0.0.1", "--port", "0",
                                         "--database", database, "--log", database + ".log"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    // The server prints "vordad listening on 127.0.0.1:PORT" once it accepts.
    FILE* f = fdopen(out[0], "r");
    char line[256];
    while (f && fgets(line, sizeof line, f)) {
        const char* at = strstr(line, "listening on ");
        const char* colon = at ? strrchr(at, ':') : nullptr;
        if (colon) {
            port_ = atoi(colon + 1);
            break;
        }
    }
    out_ = f;
#else
    (void)database;
    (void)extra;
#endif
}

int VordadProcess::Stop() {
    int status = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        port_ = 0;
    }
    if (out_) {
        fclose(static_cast<FILE*>(out_));
        out_ = nullptr;
    }
    return status;
}

VordadProcess::~VordadProcess() { Stop(); }

}  // namespace vtest
