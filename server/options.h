// vordad's command line.
#pragma once

#include <cstdint>
#include <string>

namespace vordad {

constexpr int kDefaultPort = 5480;
constexpr uint64_t kDefaultRequestMemory = 256ull * 1024 * 1024;

struct ServerOptions {
    std::string listen = "127.0.0.1";
    int port = kDefaultPort;
    std::string database = "vordad.db";
    // Set: the data source name selects DIR/NAME.db instead.
    std::string databases;
    // Logins are checked against this file; empty: none.
    std::string users;
    // Accept any login from a loopback peer. Without a users file this is
    // the only way in, and it is on by itself when the server listens on
    // a loopback address.
    bool trustLoopback = false;
    // A libpq connection string: PostgreSQL instead of the SQLite database.
    std::string postgres;
    // Another for the sessions in read-only mode: PostgreSQL's standbys.
    std::string postgresStandby;
    // On PostgreSQL, vordad checks the logins (users or trust) and every
    // session connects as the role of postgres; false: each session logs
    // in to PostgreSQL as its client's user, with its password.
    bool vordadLogins = false;
    // Start on a PostgreSQL superuser role all the same.
    bool allowSuperuser = false;
    // On PostgreSQL a failed statement inside a transaction undoes only
    // itself (a savepoint around each); false: it fails the transaction.
    bool statementRollback = true;
    std::string log;  // empty: stderr
    std::string initScript;
    uint32_t maxFrame = 64u * 1024 * 1024;
    unsigned maxSessions = 256;
    // Connections waiting for their login block at once; more are closed.
    unsigned maxWaitingLogins = 1024;
    int idleTimeoutSeconds = 0;  // 0: none
    // From the accept to the connect request read whole.
    int loginTimeoutSeconds = 10;
    // The largest request frame read before the login.
    uint32_t maxLoginFrame = 4096;
    // From a request's first byte to its last.
    int requestTimeoutSeconds = 60;
    // For a reply to be taken by the client.
    int sendTimeoutSeconds = 30;
    // The request bytes all sessions may hold at once; 0 until parsed, then
    // at least maxFrame.
    uint64_t requestMemory = 0;
    int busyTimeoutMs = 5000;
    // How long a stop waits for the sessions to end before exiting without them.
    int stopTimeoutSeconds = 10;
    // Both set: TLS is served beside plain connections on the same port.
    std::string tlsCert;
    std::string tlsKey;
    // Plain connections are refused (needs the certificate and key).
    bool tlsRequired = false;
};

// The largest value or row a reply may carry: the frame limit less room for
// the reply's own elements, so that a reply never outgrows the frame limit
// the driver applies to replies (the same 64 MiB by default).
constexpr uint32_t kReplyOverhead = 64;
inline uint32_t ReplyValueLimit(uint32_t maxFrame) {
    return maxFrame > 2 * kReplyOverhead ? maxFrame - kReplyOverhead : maxFrame / 2;
}

// The least --max-login-frame: 1 KiB, and never less than the largest
// pre-login request whose size the protocol fixes.
uint32_t LeastLoginFrame();

enum class ParseResult { Run, Help, Error };

// Fills options from argv; on Error, message says why.
ParseResult ParseOptions(int argc, char** argv, ServerOptions& options, std::string& message);

const char* UsageText();

}  // namespace vordad
