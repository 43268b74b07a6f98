// vordad: serves the vordodbc protocol on TCP with an SQLite database or
// on PostgreSQL.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "backends/postgres/pg_backend.h"
#include "backends/postgres/pg_conninfo.h"
#include "backends/sqlite/sqlite_backend.h"
#include "options.h"
#include "server.h"
#include "server_log.h"

int main(int argc, char** argv) {
    using namespace vordad;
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

    std::unique_ptr<Backend> engine;
    std::string database;
    if (!options.postgres.empty()) {
        engine = std::make_unique<PostgresBackend>(PostgresSettings{options.postgres, options.initScript});
        database = "PostgreSQL " + MaskConninfo(options.postgres);
    } else {
        SqliteSettings settings;
        settings.path = options.database;
        settings.busyTimeoutMs = options.busyTimeoutMs;
        settings.initScript = options.initScript;
        engine = std::make_unique<SqliteBackend>(settings);
        database = options.database;
    }
    Backend& backend = *engine;
    ServerError error;
    if (!backend.Initialise(error)) {
        log.Line("cannot open the database %s: %s", database.c_str(), error.text.c_str());
        return 1;
    }

    Server server(options, backend, log);
    if (!server.Listen(message)) {
        log.Line("%s", message.c_str());
        return 1;
    }
    log.Line("database %s, %s", database.c_str(), backend.Version().c_str());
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
