#include "support/vordad_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vtest {

namespace {

// With VORDO_TEST_POSTGRES set (a libpq connection string, see
// tests/pg/with_cluster.sh) the server runs on PostgreSQL: each database
// path names a database of its own there, created on first use, so that
// tests stay apart as they do with SQLite files.
std::string PostgresFor(const std::string& database) {
    const char* conninfo = getenv("VORDO_TEST_POSTGRES");
    if (!conninfo || !*conninfo)
        return std::string();
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : database)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    snprintf(name, sizeof name, "vordo_%016llx", static_cast<unsigned long long>(hash));
    std::string maintenance = std::string("--maintenance-db=") + conninfo;
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execlp("createdb", "createdb", maintenance.c_str(), name, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);  // an existing database is fine too
    return std::string(conninfo) + " dbname=" + name;
}

}  // namespace

VordadProcess::VordadProcess(const std::string& database, const std::vector<std::string>& extra) {
#ifdef VORDO_VORDAD_PATH
    std::string postgres = PostgresFor(database);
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
        if (!postgres.empty()) {
            args.push_back("--postgres");
            args.push_back(postgres);
        }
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

bool VordadProcess::OnPostgres() {
    const char* conninfo = getenv("VORDO_TEST_POSTGRES");
    return conninfo && *conninfo;
}

}  // namespace vtest
