// PostgreSQL's own cancel of the command a connection runs, from another
// thread: libpq's cancel object is made at connect, on the session's
// thread, and used from any.
#pragma once

#include <libpq-fe.h>

#include <mutex>

namespace vordad {

class PgCanceller {
public:
    explicit PgCanceller(PGconn* conn) : cancel_(conn ? PQgetCancel(conn) : nullptr) {}
    ~PgCanceller();
    PgCanceller(const PgCanceller&) = delete;
    PgCanceller& operator=(const PgCanceller&) = delete;

    // Asks the server to cancel the running command; a command that has
    // ended is not affected (PostgreSQL ignores a cancel between commands).
    void Cancel();
    // For the session's new connection (to a standby, say): a cancel
    // racing the change reaches the one or the other, never a freed one.
    void Reset(PGconn* conn);

private:
    std::mutex mutex_;
    PGcancel* cancel_;
};

}  // namespace vordad
