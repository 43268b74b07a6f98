/*
 * Runs vordad as a child process, learns its port from its standard output and watches it through
 * its log file and /proc. OnDatabase puts together the arguments for a database path, with the
 * PostgreSQL and TLS options the environment asks for, and the constructor forks and blocks until
 * the server announces its port or closes its output. Stop ends and reaps the child, and the
 * destructor calls it too; afterwards pid_ is -1, so readings from /proc have to be taken before.
 */
#include "support/vordad_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/tls_server_files.h"

namespace vtest {

namespace {

// With VORDO_TEST_POSTGRES set (a libpq connection string, see
// tests/pg/with_cluster.sh) each database path names a database of its own
// on that cluster, created on first use.
std::string PostgresFor(const std::string& database) {
    const char* conninfo = getenv("VORDO_TEST_POSTGRES");
    if (!conninfo || !*conninfo)
        return std::string();
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : database)
        hash = (hash ^ c) * 1099511628211ull;
    // The prefix and 16 hex digits make 22 characters, which fit with the terminator. The same
    // path hashes to the same name, so a later server on that path finds its database again.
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

VordadProcess::VordadProcess(std::vector<std::string> args, bool withDatabase) {
#ifdef VORDO_VORDAD_PATH
    std::vector<std::string> all = {VORDO_VORDAD_PATH,      "--listen", "127.0.0.1", "--port", "0", "--log",
                                    dir_.File("vordad.log")};
    if (withDatabase) {
        all.push_back("--database");
        all.push_back(dir_.File("test.db"));
    }
    all.insert(all.end(), args.begin(), args.end());
    int out[2];
    if (pipe(out) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        // Standard output now holds the write end, so both original descriptors can go before the
        // exec.
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        // The pointers refer to the strings in all, which live until execv replaces the process
        // image.
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers inherited from the test
        // process.
        _exit(127);
    }
    // While the parent held this write end, the read loop below could not see end of file from a
    // server that failed to start.
    close(out[1]);
    out_ = out[0];
    if (pid_ < 0)
        return;
    // The server prints "vordad listening on 127.0.0.1:PORT" once it
    // accepts; until then nothing. End of file: it failed to start.
    const char* prefix = "vordad listening on 127.0.0.1:";
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.compare(0, strlen(prefix), prefix) == 0) {
            port_ = atoi(line.c_str() + strlen(prefix));
            break;
        }
        line.clear();
    }
#else
    (void)args;
    (void)withDatabase;
#endif
}

std::unique_ptr<VordadProcess> VordadProcess::OnDatabase(const std::string& database, std::vector<std::string> args) {
    std::string postgres = PostgresFor(database);
    args.insert(args.begin(), {"--database", database});
    if (!postgres.empty()) {
        // The suites' logins are vordad's to check, as on SQLite.
        args.insert(args.end(), {"--postgres", postgres, "--vordad-logins"});
    }
    if (TestTlsMode()) {
        const ServerCertificate& tls = VordadCertificate();
        args.insert(args.end(), {"--tls-cert", tls.certificate, "--tls-key", tls.key, "--tls-required"});
    }
    // False, because args already names the database.
    return std::make_unique<VordadProcess>(std::move(args), false);
}

bool VordadProcess::OnPostgres() {
    const char* conninfo = getenv("VORDO_TEST_POSTGRES");
    return conninfo && *conninfo;
}

VordadProcess::~VordadProcess() { Stop(); }

std::string VordadProcess::LogText() const { return ReadFile(dir_.File("vordad.log")); }

bool VordadProcess::WaitForLog(const std::string& text) const {
    // The log is written right after the event; poll the file a bounded
    // number of times rather than sleeping a fixed time.
    for (int i = 0; i < 2000; ++i) {
        if (LogText().find(text) != std::string::npos)
            return true;
        poll(nullptr, 0, 5);
    }
    return false;
}

long VordadProcess::StatusField(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (in >> key) {
        // The key is compared with its colon, so "VmHWM" matches the word "VmHWM:" and the number
        // after it is read.
        if (key == field + ":") {
            long value = 0;
            in >> value;
            return value;
        }
    }
    return -1;
}

long VordadProcess::PeakMemoryKb() const { return StatusField("VmHWM"); }

double VordadProcess::CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or a ')', so the fields
    // are counted from the last one.
    size_t name = text.rfind(')');
    if (name == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    // The kernel counts in clock ticks: at 100 a second, 25 ticks are 0.25 s.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool VordadProcess::WaitForCpu(double since, double more) const {
    for (int i = 0; i < 4000; ++i) {  // 20 s at most, polled
        if (CpuSeconds() - since >= more)
            return true;
        poll(nullptr, 0, 5);
    }
    return false;
}

int VordadProcess::Stop(int signal) {
    if (pid_ > 0) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        // A second call must not signal or wait for a reaped process, and kill with -1 would
        // address every process it may signal.
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
    return exitStatus_;
}

int RunVordad(const std::string& args, const std::string& input) {
#ifdef VORDO_VORDAD_PATH
    std::string command = std::string(VORDO_VORDAD_PATH) + " " + args + " >/dev/null 2>&1";
    FILE* p = popen(command.c_str(), "w");
    if (!p)
        return -1;
    fwrite(input.data(), 1, input.size(), p);
    // pclose closes the pipe, which gives the program end of file on its input, and then waits for
    // it.
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#else
    (void)args;
    (void)input;
    return -1;
#endif
}

}  // namespace vtest
