// PostgreSQL's own cancel of the command a connection runs, from another
// thread: libpq's cancel object is made at connect, on the session's
// thread, and used from any.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <mutex>

namespace vordad {

class PgCanceller {
public:
    explicit PgCanceller(PGconn* conn) : cancel_(Make(conn)) {}
    PgCanceller(const PgCanceller&) = delete;
    PgCanceller& operator=(const PgCanceller&) = delete;

    // Asks the server to cancel the running command; a command that has
    // ended is not affected (PostgreSQL ignores a cancel between commands).
    // It opens a connection to the server and waits for its answer: the
    // lock only pins the cancel object, so Reset does not wait for it.
    void Cancel();
    // For the session's new connection (to a standby, say): a cancel
    // racing the change reaches the one or the other, never a freed one.
    void Reset(PGconn* conn);

private:
    static std::shared_ptr<PGcancel> Make(PGconn* conn);

    std::mutex mutex_;
    std::shared_ptr<PGcancel> cancel_;
};

}  // namespace vordad
