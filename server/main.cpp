// vordad: serves the vordodbc protocol on TCP with an SQLite database or
// on PostgreSQL.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "backends/postgres/pg_backend.h"
#include "backends/postgres/pg_conninfo.h"
#include "backends/sqlite/sqlite_backend.h"
#include "auth/databases.h"
#include "auth/login_policy.h"
#include "options.h"
#include "server.h"
#include "server_log.h"
#include "auth/user_command.h"

namespace {

std::unique_ptr<vordad::Backend> MakeSqlite(const vordad::ServerOptions& options, const std::string& path, bool create) {
    vordad::SqliteSettings settings;
    settings.path = path;
    settings.busyTimeoutMs = options.busyTimeoutMs;
    settings.create = create;
    if (create)
        settings.initScript = options.initScript;
    return std::make_unique<vordad::SqliteBackend>(settings);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vordad;
    if (argc > 1 && strcmp(argv[1], "user") == 0)
        return RunUserCommand(argc, argv);
    ServerOptions options;
    std::string message;
    switch (ParseOptions(argc, argv, options, message)) {
    case ParseResult::Help:
        fputs(UsageText(), stdout);
        return 0;
    case ParseResult::Error:
        fprintf(stderr, "vordad: %s\n%s", message.c_str(), UsageText());
        return 2;
    case ParseResult::Run:
        break;
    }

    ServerLog log;
    if (!log.Open(options.log, message)) {
        fprintf(stderr, "vordad: %s\n", message.c_str());
        return 1;
    }

    // SIGINT and SIGTERM are taken by one thread with sigwait; every other
    // thread (sessions included) inherits the mask and never sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Databases> databases;
    std::string database;
    if (!options.postgres.empty()) {
        databases = Databases::Single(
            std::make_unique<PostgresBackend>(PostgresSettings{options.postgres, options.initScript}));
        database = "PostgreSQL " + MaskConninfo(options.postgres);
    } else if (options.databases.empty()) {
        databases = Databases::Single(MakeSqlite(options, options.database, true));
        database = options.database;
    } else {
        databases = Databases::Directory(options.databases, [&options](const std::string& path, bool create) {
            return MakeSqlite(options, path, create);
        });
        database = "DIR/NAME.db for the data source NAME in " + options.databases;
    }
    ServerError error;
    if (!databases->Initialise(error)) {
        log.Line("cannot open the database %s: %s", database.c_str(), error.text.c_str());
        return 1;
    }

    LoginPolicy policy("", false);
    if (!LoginPolicy::FromOptions(options, policy, message)) {
        log.Line("%s", message.c_str());
        fprintf(stderr, "vordad: %s\n", message.c_str());
        return 1;
    }
    Server server(options, *databases, policy, log);
    if (!server.Listen(message)) {
        log.Line("%s", message.c_str());
        return 1;
    }
    log.Line("database %s", database.c_str());
    if (!policy.UsersFile().empty())
        log.Line("logins checked against the users file %s%s", policy.UsersFile().c_str(),
                 policy.TrustsLoopback() ? "; loopback clients trusted" : "");
    else
        log.Line("trust mode: any login from a loopback client is accepted, other clients are refused");
    printf("vordad listening on %s:%d\n", server.Address().c_str(), server.Port());
    fflush(stdout);

    std::thread signals([&]() {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (received != 0)
            log.Line("signal %d received", received);
        server.Stop();
    });
    server.Run();
    // Run ended without a signal only when polling failed; wake the waiter.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    return 0;
}
