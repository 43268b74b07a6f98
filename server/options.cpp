#include "options.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vordad {

namespace {

bool ParseNumber(const char* text, long long low, long long high, long long& out) {
    if (!text || !*text)
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (errno || *end || v < low || v > high)
        return false;
    out = v;
    return true;
}

}  // namespace

const char* UsageText() {
    return "Usage: vordad [options]\n"
           "Serves the vordodbc protocol on TCP, running the SQL on SQLite or PostgreSQL.\n"
           "\n"
           "  --listen ADDR         IPv4 address or host name to listen on (default 127.0.0.1)\n"
           "  --port N              TCP port (default 5480, the vordodbc service); 0 picks a free one\n"
           "  --service NAME        TCP port by service name, as in /etc/services (vordodbc 5480/tcp)\n"
           "  --database FILE       SQLite database for every data source name, created when\n"
           "                        missing (default vordad.db)\n"
           "  --databases DIR       the data source name NAME selects DIR/NAME.db (an existing\n"
           "                        file; NAME of letters, digits, '_', '-', '.')\n"
           "  --users FILE          check logins against FILE (NAME:HASH lines, see vordad user)\n"
           "  --trust-loopback      accept any login from a loopback client; the default when\n"
           "                        there is no --users and the listen address is loopback\n"
           "  --postgres CONNINFO   run the SQL on PostgreSQL instead, one connection per session;\n"
           "                        CONNINFO is a libpq connection string or URI (keep passwords\n"
           "                        in a password file, not on the command line)\n"
           "  --init FILE           SQL script run at start-up when the database has no tables\n"
           "  --log FILE            append the log to FILE (default standard error)\n"
           "  --max-frame BYTES     largest request frame accepted (default 67108864)\n"
           "  --max-sessions N      sessions served at once (default 256)\n"
           "  --idle-timeout SECS   end a session silent for SECS seconds (default 0: never)\n"
           "  --busy-timeout MS     how long a statement waits for a locked database (default 5000)\n"
           "  --help                show this text\n"
           "\n"
           "  vordad user add NAME --users FILE      add a user or change its password\n"
           "  vordad user remove NAME --users FILE   remove a user\n"
           "\n"
           "vordad runs in the foreground, prints \"vordad listening on ADDR:PORT\" once it\n"
           "accepts connections, and stops cleanly on SIGTERM or SIGINT.\n";
}

ParseResult ParseOptions(int argc, char** argv, ServerOptions& options, std::string& message) {
    bool databaseGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)
            return ParseResult::Help;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&]() {
            if (!value) {
                message = std::string("option ") + arg + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        long long n = 0;
        if (strcmp(arg, "--listen") == 0) {
            if (!need())
                return ParseResult::Error;
            options.listen = value;
        } else if (strcmp(arg, "--port") == 0) {
            if (!need())
                return ParseResult::Error;
            if (!ParseNumber(value, 0, 65535, n)) {
                message = std::string("invalid port: ") + value;
                return ParseResult::Error;
            }
            options.port = static_cast<int>(n);
        } else if (strcmp(arg, "--service") == 0) {
            if (!need())
                return ParseResult::Error;
            struct servent* s = getservbyname(value, "tcp");
            if (!s) {
                message = std::string("unknown TCP service: ") + value;
                return ParseResult::Error;
            }
            options.port = ntohs(static_cast<uint16_t>(s->s_port));
        } else if (strcmp(arg, "--database") == 0) {
            if (!need())
                return ParseResult::Error;
            options.database = value;
            databaseGiven = true;
        } else if (strcmp(arg, "--postgres") == 0) {
            if (!need())
                return ParseResult::Error;
            options.postgres = value;
        } else if (strcmp(arg, "--databases") == 0) {
            if (!need())
                return ParseResult::Error;
            options.databases = value;
        } else if (strcmp(arg, "--users") == 0) {
            if (!need())
                return ParseResult::Error;
            options.users = value;
        } else if (strcmp(arg, "--trust-loopback") == 0) {
            options.trustLoopback = true;
        } else if (strcmp(arg, "--init") == 0) {
            if (!need())
                return ParseResult::Error;
            options.initScript = value;
        } else if (strcmp(arg, "--log") == 0) {
            if (!need())
                return ParseResult::Error;
            options.log = value;
        } else if (strcmp(arg, "--max-frame") == 0) {
            if (!need())
                return ParseResult::Error;
            if (!ParseNumber(value, 64, 0xffffffffLL, n)) {
                message = std::string("invalid frame limit: ") + value;
                return ParseResult::Error;
            }
            options.maxFrame = static_cast<uint32_t>(n);
        } else if (strcmp(arg, "--max-sessions") == 0) {
            if (!need())
                return ParseResult::Error;
            if (!ParseNumber(value, 1, 100000, n)) {
                message = std::string("invalid session limit: ") + value;
                return ParseResult::Error;
            }
            options.maxSessions = static_cast<unsigned>(n);
        } else if (strcmp(arg, "--idle-timeout") == 0) {
            if (!need())
                return ParseResult::Error;
            if (!ParseNumber(value, 0, 86400 * 365, n)) {
                message = std::string("invalid idle timeout: ") + value;
                return ParseResult::Error;
            }
            options.idleTimeoutSeconds = static_cast<int>(n);
        } else if (strcmp(arg, "--busy-timeout") == 0) {
            if (!need())
                return ParseResult::Error;
            if (!ParseNumber(value, 0, 3600000, n)) {
                message = std::string("invalid busy timeout: ") + value;
                return ParseResult::Error;
            }
            options.busyTimeoutMs = static_cast<int>(n);
        } else {
            message = std::string("unknown option: ") + arg;
            return ParseResult::Error;
        }
    }
    if (databaseGiven && !options.databases.empty()) {
        message = "--database and --databases exclude each other";
        return ParseResult::Error;
    }
    if (!options.databases.empty() && !options.initScript.empty()) {
        message = "--init goes with --database only";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

}  // namespace vordad
