// PostgreSQL's own cancel of the command a connection runs, from another
// thread: libpq's cancel object is made once, at connect, on the session's
// thread, and used from any.
#pragma once

#include <libpq-fe.h>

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

private:
    PGcancel* cancel_;
};

}  // namespace vordad
