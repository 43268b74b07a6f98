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
#include "backends/postgres/pg_statement_savepoint.h"
#include "backends/sqlite/sqlite_backend.h"
#include "auth/databases.h"
#include "auth/login_policy.h"
#include "options.h"
#include "server.h"
#include "server_log.h"
#include "auth/user_command.h"
#include "cert_command.h"
#include "tls_context.h"

namespace {

using namespace vordad;

constexpr int kExitServed = 0;  // served until stopped, or --help
constexpr int kExitFailed = 1;  // could not start or serve
constexpr int kExitUsage = 2;   // a wrong command line

// False when vordad ends here (help asked for, or a wrong command line),
// with the exit code.
bool ParseCommandLine(int argc, char** argv, ServerOptions& options, int& exitCode) {
    std::string message;
    switch (ParseOptions(argc, argv, options, message)) {
    case ParseResult::Help:
        fputs(UsageText(), stdout);
        exitCode = kExitServed;
        return false;
    case ParseResult::Error:
        fprintf(stderr, "vordad: %s\n%s", message.c_str(), UsageText());
        exitCode = kExitUsage;
        return false;
    case ParseResult::Run: break;
    }
    return true;
}

bool OpenLog(const ServerOptions& options, ServerLog& log) {
    std::string message;
    if (!log.Open(options.log, message)) {
        fprintf(stderr, "vordad: %s\n", message.c_str());
        return false;
    }
    return true;
}

// SIGINT and SIGTERM are taken by one thread with sigwait; every other
// thread (sessions included) inherits the mask and never sees them.
sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

std::unique_ptr<Backend> MakeSqlite(const ServerOptions& options, const std::string& path, bool create) {
    SqliteSettings settings;
    settings.path = path;
    settings.busyTimeoutMs = options.busyTimeoutMs;
    settings.create = create;
    settings.valueLimit = ReplyValueLimit(options.maxFrame);
    if (create)
        settings.initScript = options.initScript;
    return std::make_unique<SqliteBackend>(settings);
}

// The databases the options name, and how the log names them.
struct DatabaseChoice {
    std::unique_ptr<Databases> databases;
    std::string description;
};

DatabaseChoice ChooseDatabases(const ServerOptions& options, ServerLog& log) {
    if (!options.postgres.empty()) {
        PgStatementSavepoint::SetDefault(options.statementRollback);
        PostgresSettings settings{options.postgres,       options.initScript,      ReplyValueLimit(options.maxFrame),
                                  options.allowSuperuser, options.postgresStandby, &log,
                                  !options.vordadLogins};
        std::string standby =
            options.postgresStandby.empty() ? "" : ", read-only sessions on " + MaskConninfo(options.postgresStandby);
        return {Databases::Single(std::make_unique<PostgresBackend>(settings)),
                "PostgreSQL " + MaskConninfo(options.postgres) + standby};
    }
    if (options.databases.empty())
        return {Databases::Single(MakeSqlite(options, options.database, true)), options.database};
    return {
        Databases::Directory(options.databases, [&options](const std::string& path,
                                                           bool create) { return MakeSqlite(options, path, create); }),
        "DIR/NAME.db for the data source NAME in " + options.databases};
}

bool OpenDatabases(const DatabaseChoice& choice, ServerLog& log) {
    ServerError error;
    if (!choice.databases->Initialise(error)) {
        log.Line("cannot open the database %s: %s", choice.description.c_str(), error.text.c_str());
        return false;
    }
    return true;
}

bool MakeLoginPolicy(const ServerOptions& options, LoginPolicy& policy, ServerLog& log) {
    std::string message;
    if (!LoginPolicy::FromOptions(options, policy, message)) {
        log.Line("%s", message.c_str());
        fprintf(stderr, "vordad: %s\n", message.c_str());
        return false;
    }
    return true;
}

// The certificate and key, when TLS is to be served; false with the reason
// when they cannot be used.
bool LoadTls(const ServerOptions& options, TlsContext& tls, ServerLog& log) {
    if (options.tlsCert.empty())
        return true;
    std::string message;
    if (!tls.Load(options.tlsCert, options.tlsKey, message)) {
        log.Line("%s", message.c_str());
        fprintf(stderr, "vordad: %s\n", message.c_str());
        return false;
    }
    return true;
}

bool Listen(Server& server, ServerLog& log) {
    std::string message;
    if (!server.Listen(message)) {
        log.Line("%s", message.c_str());
        return false;
    }
    return true;
}

// The log's account of what is served, then the line a starter waits for.
void Announce(const Server& server, const ServerOptions& options, const TlsContext& tls, const LoginPolicy& policy,
              const std::string& database, ServerLog& log) {
    log.Line("database %s", database.c_str());
    if (tls.Loaded())
        log.Line("TLS served with the certificate %s%s", options.tlsCert.c_str(),
                 options.tlsRequired ? "; plain connections refused" : "; plain connections served too");
    std::string warning = ListenWarning(server.Address(), tls.Loaded());
    if (!warning.empty())
        log.Line("%s", warning.c_str());
    if (policy.EngineChecks())
        log.Line("logins checked by PostgreSQL: each session logs in as its client's user, with its password");
    else if (!policy.UsersFile().empty())
        log.Line("logins checked against the users file %s%s", policy.UsersFile().c_str(),
                 policy.TrustsLoopback() ? "; loopback clients trusted" : "");
    else
        log.Line("trust mode: any login from a loopback client is accepted, other clients are refused");
    printf("vordad listening on %s:%d\n", server.Address().c_str(), server.Port());
    fflush(stdout);
}

// Serves until SIGINT or SIGTERM, or until polling fails.
void ServeUntilStopped(Server& server, const sigset_t& stopSignals, ServerLog& log) {
    std::thread signals([&]() {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (received != 0)
            log.Line("signal %d received", received);
        server.Stop();
    });
    server.Run();
    // Run ended without a signal only when polling failed; wake the waiter
    // with the signal it waits for (blocked, so it ends no thread).
    pthread_kill(signals.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    signals.join();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "user") == 0)
        return RunUserCommand(argc, argv);
    if (argc > 1 && strcmp(argv[1], "cert") == 0)
        return RunCertCommand(argc, argv);
    ServerOptions options;
    int exitCode = kExitServed;
    if (!ParseCommandLine(argc, argv, options, exitCode))
        return exitCode;
    ServerLog log;
    if (!OpenLog(options, log))
        return kExitFailed;
    sigset_t stopSignals = BlockStopSignals();
    DatabaseChoice choice = ChooseDatabases(options, log);
    if (!OpenDatabases(choice, log))
        return kExitFailed;
    TlsContext tls;
    if (!LoadTls(options, tls, log))
        return kExitFailed;
    LoginPolicy policy("", false);
    if (!MakeLoginPolicy(options, policy, log))
        return kExitFailed;
    Server server(options, *choice.databases, policy, log, tls.Loaded() ? &tls : nullptr);
    if (!Listen(server, log))
        return kExitFailed;
    Announce(server, options, tls, policy, choice.description, log);
    ServeUntilStopped(server, stopSignals, log);
    return kExitServed;
}
