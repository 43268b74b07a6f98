// A vordad started for a test: on 127.0.0.1, on a port the kernel picks,
// stopped (SIGTERM, then waited for) when the object goes. With
// VORDO_TEST_POSTGRES set it runs on PostgreSQL instead of the SQLite file.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace vtest {

class VordadProcess {
public:
    // database: SQLite file (created when missing); extra: more arguments.
    explicit VordadProcess(const std::string& database, const std::vector<std::string>& extra = {});
    ~VordadProcess();
    VordadProcess(const VordadProcess&) = delete;
    VordadProcess& operator=(const VordadProcess&) = delete;

    // Whether the servers of this run use PostgreSQL (VORDO_TEST_POSTGRES).
    static bool OnPostgres();

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string service() const { return std::to_string(port_); }
    // Stops the server; returns its exit status (as waitpid gives it).
    int Stop();

private:
    pid_t pid_ = -1;
    void* out_ = nullptr;  // the server's stdout (FILE*)
    int port_ = 0;
};

}  // namespace vtest
