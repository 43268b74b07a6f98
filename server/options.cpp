/*
 * Turns the command line into a ServerOptions by way of one table, kOptions, which drives both the
 * parse and the usage text. ParseOptions looks up each word, fetches a value when the row names an
 * argument, and calls the row's apply function, which stores the value or writes the message and
 * returns false. Once the words are used up, Consistent checks the combinations and fills in the
 * request memory default, so the order of options on the command line does not matter to those
 * checks. Parsed carries the caller's options and message by reference, so the options may be
 * partly filled when the result is Help or Error.
 */
#include "options.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "wire/extensions.h"
#include "wire/messages.h"

namespace vordad {

namespace {

// The whole text must be one decimal number within the bounds, both included; out is written on
// success only. As strtoll does, it takes leading blanks and a sign, so "+80" reads as 80.
bool ParseNumber(const char* text, long long low, long long high, long long& out) {
    // Empty text has to be refused here: strtoll would convert nothing, return 0 and leave end on
    // the terminating null, which the test below would take for a valid 0.
    if (!text || !*text)
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an error left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    // Three ways to fail: errno for a number too large for long long, a character left over (for
    // "12k" end stops at 'k'), and a value outside the bounds.
    if (errno || *end || v < low || v > high)
        return false;
    out = v;
    return true;
}

// What the options read so far have said, beyond the options themselves.
struct Parsed {
    // Both references are to the caller's objects, so a Parsed must not outlive the ParseOptions
    // call that made it.
    ServerOptions& options;
    std::string& message;
    // Needed because options.database starts with a default name: its text can't tell whether
    // --database was given, and Consistent has to know.
    bool databaseGiven = false;
};

// A number in [low, high] into field, or the message "invalid WHAT: VALUE
// (LOW to HIGH)".
template <class T>
bool Number(const char* value, long long low, long long high, const char* what, Parsed& p, T& field) {
    long long n = 0;
    if (!ParseNumber(value, low, high, n)) {
        // For --port 70000 this gives "invalid port: 70000 (0 to 65535)".
        p.message = std::string("invalid ") + what + ": " + value + " (" + std::to_string(low) + " to " +
                    std::to_string(high) + ")";
        return false;
    }
    // The cast loses nothing only while the caller's bounds fit the field's type: 0xffffffff is
    // the top for the 32-bit maxFrame, 1LL << 40 needs the 64-bit requestMemory. Check this when
    // adding a row or changing a field.
    field = static_cast<T>(n);
    return true;
}

// Looks the name up in the system's services database for TCP. It writes the same field as --port,
// so whichever of the two comes later on the command line wins.
bool Service(const char* value, Parsed& p) {
    struct servent* s = getservbyname(value, "tcp");
    if (!s) {
        p.message = std::string("unknown TCP service: ") + value;
        return false;
    }
    // s_port is an int that holds the 16-bit port in network byte order, so it is narrowed first
    // and then swapped to host order.
    p.options.port = ntohs(static_cast<uint16_t>(s->s_port));
    return true;
}

// Before the login only a few short requests come: a larger bound than
// this would only let one connection hold more.
constexpr uint32_t kMostLoginFrame = 1024 * 1024;

// One row of the option table. argument decides two things at once: whether ParseOptions consumes
// the next word, and what the usage text shows after the name. A row with an argument therefore
// gets a value that is not null, and apply can use it unchecked.
struct OptionSpec {
    const char* name;
    const char* argument;  // null: the option takes no value
    const char* help;      // a line break goes on in the help column
    // Takes the value (null without an argument) into the options; false:
    // the message says why. Null: the option asks for the usage text.
    bool (*apply)(const char* value, Parsed& p);
};

// Every option, in the order of the usage text.
const OptionSpec kOptions[] = {
    {"--listen", "ADDR", "IPv4 address or host name to listen on (default 127.0.0.1)",
     [](const char* v, Parsed& p) {
         p.options.listen = v;
         return true;
     }},
    {"--port", "N", "TCP port (default 5480, the vordodbc service); 0 picks a free one",
     [](const char* v, Parsed& p) { return Number(v, 0, 65535, "port", p, p.options.port); }},
    {"--service", "NAME", "TCP port by service name, as in /etc/services (vordodbc 5480/tcp)", Service},
    {"--database", "FILE",
     "SQLite database for every data source name, created when\n"
     "missing (default vordad.db)",
     [](const char* v, Parsed& p) {
         p.options.database = v;
         // Set even when FILE equals the default name, so "--database vordad.db --databases DIR"
         // is still a conflict.
         p.databaseGiven = true;
         return true;
     }},
    {"--databases", "DIR",
     "the data source name NAME selects DIR/NAME.db (an existing\n"
     "file; NAME of letters, digits, '_', '-', '.')",
     [](const char* v, Parsed& p) {
         p.options.databases = v;
         return true;
     }},
    {"--users", "FILE", "check logins against FILE (NAME:HASH lines, see vordad user)",
     [](const char* v, Parsed& p) {
         p.options.users = v;
         return true;
     }},
    {"--trust-loopback", nullptr,
     "accept any login from a loopback client; the default when\n"
     "there is no --users and the listen address is loopback",
     [](const char*, Parsed& p) {
         p.options.trustLoopback = true;
         return true;
     }},
    {"--postgres", "CONNINFO",
     "run the SQL on PostgreSQL instead, one connection per session,\n"
     "logged in as the client's user with its password, which\n"
     "PostgreSQL checks; CONNINFO is a libpq connection string or URI\n"
     "for vordad's own start-up checks (keep passwords in a password\n"
     "file, not on the command line); list every host with\n"
     "target_session_attrs=read-write to find the primary anew",
     [](const char* v, Parsed& p) {
         p.options.postgres = v;
         return true;
     }},
    {"--postgres-standby", "CONNINFO",
     "sessions in read-only mode read from this PostgreSQL standby\n"
     "(a libpq string; several hosts and target_session_attrs=standby\n"
     "allowed), or from the primary while none answers",
     [](const char* v, Parsed& p) {
         p.options.postgresStandby = v;
         return true;
     }},
    {"--vordad-logins", nullptr,
     "with --postgres: vordad checks the logins (--users, or trusted\n"
     "loopback clients) and every session connects as the --postgres\n"
     "role, taking the user's ROLE: PostgreSQL then trusts vordad\n"
     "with the rights of that role and of every role it is a member of",
     [](const char*, Parsed& p) {
         p.options.vordadLogins = true;
         return true;
     }},
    {"--allow-superuser", nullptr,
     "serve sessions whose PostgreSQL role is a superuser or a member\n"
     "of pg_execute_server_program, pg_read_server_files or\n"
     "pg_write_server_files (they could run programs and read and\n"
     "write files as PostgreSQL)",
     [](const char*, Parsed& p) {
         p.options.allowSuperuser = true;
         return true;
     }},
    {"--statement-rollback", "on|off",
     "with --postgres: a statement that fails inside a transaction\n"
     "undoes only itself and the transaction goes on (default on);\n"
     "off: it fails the whole transaction until its rollback",
     [](const char* v, Parsed& p) {
         // The match is exact and in lower case: "ON" or "1" is refused, not read as off.
         if (strcmp(v, "on") != 0 && strcmp(v, "off") != 0) {
             p.message = std::string("invalid statement rollback: ") + v + " (on or off)";
             return false;
         }
         p.options.statementRollback = strcmp(v, "on") == 0;
         return true;
     }},
    {"--init", "FILE", "SQL script run at start-up when the database has no tables",
     [](const char* v, Parsed& p) {
         p.options.initScript = v;
         return true;
     }},
    {"--log", "FILE", "append the log to FILE (default standard error)",
     [](const char* v, Parsed& p) {
         p.options.log = v;
         return true;
     }},
    {"--max-frame", "BYTES",
     "largest request frame accepted, and the largest value or row\n"
     "a reply carries (default 67108864)",
     [](const char* v, Parsed& p) { return Number(v, 64, 0xffffffffLL, "frame limit", p, p.options.maxFrame); }},
    {"--max-sessions", "N",
     "sessions served at once (default 256); until its\n"
     "login block has come a connection takes no thread",
     [](const char* v, Parsed& p) { return Number(v, 1, 100000, "session limit", p, p.options.maxSessions); }},
    {"--max-waiting-logins", "N",
     "connections that may wait for their login block at once\n"
     "(default 1024); more are closed at once",
     [](const char* v, Parsed& p) {
         return Number(v, 1, 65536, "waiting login limit", p, p.options.maxWaitingLogins);
     }},
    {"--idle-timeout", "SECS", "end a session silent for SECS seconds (default 0: never)",
     [](const char* v, Parsed& p) {
         return Number(v, 0, 86400 * 365, "idle timeout", p, p.options.idleTimeoutSeconds);
     }},
    {"--login-timeout", "SECS",
     "end a connection whose login block and connect\n"
     "request have not come SECS seconds after the accept\n"
     "(default 10)",
     [](const char* v, Parsed& p) { return Number(v, 1, 86400, "login timeout", p, p.options.loginTimeoutSeconds); }},
    {"--max-login-frame", "BYTES",
     "largest request frame read before the login (default\n"
     "4096, at least 1024); a connect request takes 6 bytes\n"
     "and its data source name, user name and password",
     [](const char* v, Parsed& p) {
         // The lower bound is computed from the encoded requests, not written here as a number, so
         // it follows the protocol if those requests grow.
         return Number(v, LeastLoginFrame(), kMostLoginFrame, "login frame limit", p, p.options.maxLoginFrame);
     }},
    {"--request-timeout", "SECS",
     "end a session whose request has not come whole\n"
     "SECS seconds after its first byte (default 60)",
     [](const char* v, Parsed& p) {
         return Number(v, 1, 86400, "request timeout", p, p.options.requestTimeoutSeconds);
     }},
    {"--send-timeout", "SECS",
     "end a session whose client has not taken a reply\n"
     "within SECS seconds (default 30)",
     [](const char* v, Parsed& p) { return Number(v, 1, 86400, "send timeout", p, p.options.sendTimeoutSeconds); }},
    {"--request-memory", "BYTES",
     "request bytes all sessions may hold at once; a\n"
     "request beyond it is refused with S1001 (default\n"
     "268435456, and at least --max-frame)",
     [](const char* v, Parsed& p) {
         // A first bound only. 65536 passes here but is refused by Consistent while maxFrame has
         // its default of 67108864; that comparison has to wait because --max-frame may come
         // later. As 0 can't be given here, it is free to mean "not set".
         return Number(v, 65536, 1LL << 40, "request memory", p, p.options.requestMemory);
     }},
    {"--busy-timeout", "MS", "how long a statement waits for a locked database (default 5000)",
     [](const char* v, Parsed& p) { return Number(v, 0, 3600000, "busy timeout", p, p.options.busyTimeoutMs); }},
    {"--stop-timeout", "SECS",
     "how long a stop waits for the sessions to end before\n"
     "vordad exits without them (default 10)",
     [](const char* v, Parsed& p) { return Number(v, 0, 3600, "stop timeout", p, p.options.stopTimeoutSeconds); }},
    {"--tls-cert", "FILE",
     "serve TLS as well, with the certificate (chain) in FILE,\n"
     "PEM; plain clients are served on the same port",
     [](const char* v, Parsed& p) {
         p.options.tlsCert = v;
         return true;
     }},
    {"--tls-key", "FILE", "the private key of --tls-cert, PEM",
     [](const char* v, Parsed& p) {
         p.options.tlsKey = v;
         return true;
     }},
    {"--tls-required", nullptr, "refuse plain connections (needs --tls-cert and --tls-key)",
     [](const char*, Parsed& p) {
         p.options.tlsRequired = true;
         return true;
     }},
    {"--help", nullptr, "show this text", nullptr},
};

// The column where the help texts begin.
constexpr size_t kHelpColumn = 24;

// Lays out one block per option. "  --port N" has 10 characters and is padded to 24, so its help
// starts on the same line. "  --max-waiting-logins N" has exactly 24, which leaves no blank before
// the help, so it gets a line break and the help starts below.
std::string OptionLines() {
    std::string text;
    for (const OptionSpec& o : kOptions) {
        std::string head = std::string("  ") + o.name;
        if (o.argument)
            head += std::string(" ") + o.argument;
        // A head too long for the column puts its help on the next line.
        if (head.size() >= kHelpColumn)
            head += "\n";
        // After a line break the head grows by a full column of blanks, so its 24 characters
        // become 25 with the break and 49 with the padding. Otherwise it is padded to the column
        // itself.
        head.resize(head.back() == '\n' ? head.size() + kHelpColumn : kHelpColumn, ' ');
        text += head;
        // Copies the help character by character so that each line break in it can be followed by
        // the blanks that bring the next line to the help column.
        for (const char* c = o.help; *c; ++c)
            text += *c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, *c);
        text += '\n';
    }
    return text;
}

// Names must match in full: there are no abbreviations, and "--port=80" is an unknown option
// because the value has to be a word of its own. The pointer stays valid for the life of the
// program, as the table is static.
const OptionSpec* FindOption(const char* name) {
    for (const OptionSpec& o : kOptions)
        if (strcmp(name, o.name) == 0)
            return &o;
    return nullptr;
}

// The options that exclude each other.
bool Consistent(Parsed& p) {
    if (!p.options.postgresStandby.empty() && p.options.postgres.empty()) {
        p.message = "--postgres-standby goes with --postgres";
        return false;
    }
    if (p.options.vordadLogins && p.options.postgres.empty()) {
        p.message = "--vordad-logins goes with --postgres";
        return false;
    }
    // Without --vordad-logins a users file or loopback trust would have no part in the login, so
    // giving one is an error and not silently ignored.
    if (!p.options.postgres.empty() && !p.options.vordadLogins &&
        (!p.options.users.empty() || p.options.trustLoopback)) {
        p.message =
            "on PostgreSQL each login is checked by PostgreSQL: --users and --trust-loopback go with "
            "--vordad-logins";
        return false;
    }
    // Only off is refused. An explicit on without --postgres looks the same as the default and
    // passes.
    if (!p.options.statementRollback && p.options.postgres.empty()) {
        p.message = "--statement-rollback off goes with --postgres: SQLite always undoes a failed statement alone";
        return false;
    }
    if (p.databaseGiven && !p.options.databases.empty()) {
        p.message = "--database and --databases exclude each other";
        return false;
    }
    if (!p.options.databases.empty() && !p.options.initScript.empty()) {
        p.message = "--init goes with --database only";
        return false;
    }
    // The two differ in being empty exactly when one is given without the other.
    if (p.options.tlsCert.empty() != p.options.tlsKey.empty()) {
        p.message = "--tls-cert and --tls-key go together";
        return false;
    }
    // Testing the certificate alone is enough, since the check above has made sure that the key is
    // given or absent along with it.
    if (p.options.tlsRequired && p.options.tlsCert.empty()) {
        p.message = "--tls-required needs --tls-cert and --tls-key";
        return false;
    }
    // 0 means that --request-memory was not given. The default then grows with the frame limit:
    // with --max-frame 536870912 it becomes 536870912, not 268435456. This has to come before the
    // next check, which would refuse the 0.
    if (p.options.requestMemory == 0)
        p.options.requestMemory = std::max<uint64_t>(kDefaultRequestMemory, p.options.maxFrame);
    if (p.options.requestMemory < p.options.maxFrame) {
        p.message = "--request-memory must be at least --max-frame";
        return false;
    }
    return true;
}

}  // namespace

// Computed once, at the first call, and kept. The requests are really encoded and measured, so the
// result can't drift from their encoding.
uint32_t LeastLoginFrame() {
    static const uint32_t least = [] {
        // The requests a connection may send before its login, as encoded:
        // the cancel request with a key, the error request, and the connect
        // request with its three texts empty, as they are the user's.
        std::string key(vordo::kCancelKeyDigits, '0');
        vordo::CancelRequest cancel;
        cancel.password()->value.SetString(key.c_str(), static_cast<int32_t>(key.size()));
        vordo::ErrorRequest error;
        vordo::ConnectRequest connect;
        uint32_t need = 0;
        // Keeps the largest frame length. A request that fails to encode adds nothing to it.
        for (vordo::CQMessage* request : std::initializer_list<vordo::CQMessage*>{&cancel, &error, &connect}) {
            int status = 0;
            if (request->EncodeRequest(status))
                need = std::max(need, request->FrameLength());
        }
        // 1024 is the floor: a need of 300 gives 1024, a need of 1500 gives 1500.
        return std::max<uint32_t>(1024, need);
    }();
    return least;
}

// The text is built at the first call and kept in a static string, so the returned pointer stays
// valid until the program exits and must not be freed.
const char* UsageText() {
    static const std::string text =
        "Usage: vordad [options]\n"
        "Serves the vordodbc protocol on TCP, running the SQL on SQLite or PostgreSQL.\n"
        "\n" +
        OptionLines() +
        "\n"
        "  vordad user add NAME --users FILE      add a user or change its password\n"
        "  vordad user add NAME --users FILE --role ROLE\n"
        "                                         the same, NAME's sessions running as the\n"
        "                                         PostgreSQL role ROLE (see vordad user --help)\n"
        "  vordad user remove NAME --users FILE   remove a user\n"
        "  vordad cert --cert FILE --key FILE [--host NAME]... [--days N] [--force]\n"
        "                                         write a self-signed certificate for\n"
        "                                         --tls-cert (see vordad cert --help)\n"
        "\n"
        "vordad runs in the foreground, prints \"vordad listening on ADDR:PORT\" once it\n"
        "accepts connections, and stops cleanly on SIGTERM or SIGINT.\n";
    return text.c_str();
}

// Stops at the first word that fails, or at a request for help, so an error before --help is
// reported while one after it is not seen. When an option is repeated, the last value stays.
ParseResult ParseOptions(int argc, char** argv, ServerOptions& options, std::string& message) {
    Parsed parsed{options, message};
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // -h is not in the table, so it is turned into the --help row here and does not show up in
        // the usage lines.
        const OptionSpec* option = strcmp(arg, "-h") == 0 ? FindOption("--help") : FindOption(arg);
        if (!option) {
            message = std::string("unknown option: ") + arg;
            return ParseResult::Error;
        }
        if (!option->apply)
            return ParseResult::Help;
        const char* value = nullptr;
        if (option->argument) {
            if (i + 1 >= argc) {
                message = std::string("option ") + arg + " needs a value";
                return ParseResult::Error;
            }
            // The next word is taken as the value whatever it looks like: "--users --log" sets
            // users to "--log". The increment keeps the loop from reading it as an option.
            value = argv[++i];
        }
        if (!option->apply(value, parsed))
            return ParseResult::Error;
    }
    return Consistent(parsed) ? ParseResult::Run : ParseResult::Error;
}

}  // namespace vordad
