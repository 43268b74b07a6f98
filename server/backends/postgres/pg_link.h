// The line to the PostgreSQL server of one session: libpq's connection,
// the cancel that reaches it from another thread, which server it is on
// and whether that server is gone, the statement whose rows hold it, and
// the count of waits on the server. A connection runs one command at a
// time; a statement streaming its rows holds it until the rows are read or
// another command needs it, which sets the rest of the rows aside for that
// statement (Quiesce; a few MiB in memory, the rest in a temporary file).
// The server's notices go to the session's queue (pg_notices.h), never to
// vordad's standard error.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <vector>

#include "backends/notice_queue.h"
#include "backends/postgres/pg_cancel.h"
#include "errors/error_record.h"

namespace vordad {

class PgStatement;

class PgLink {
public:
    explicit PgLink(PGconn* conn);
    ~PgLink();
    PgLink(const PgLink&) = delete;
    PgLink& operator=(const PgLink&) = delete;

    PGconn* Handle() const { return conn_; }
    bool OnStandby() const { return onStandby_; }
    // The session's connection from now on, to the standby or back to the
    // primary; the one it replaces is closed.
    void Replace(PGconn* next, bool standby);
    void Cancel() { canceller_.Cancel(); }
    // Where the notices of this connection (and of the ones that replace
    // it) go from now on; null: nowhere.
    void SendNoticesTo(NoticeQueue* queue) { notices_ = queue; }

    // The record of a failed result (of the connection's last failure for
    // null), which once the server is lost is the loss's (Lost).
    ServerError Failure(const PGresult* result, const char* file, int line);
    // The session's server is gone: the connection failed, the server shut
    // down, or the primary now answers as a standby. No command of the
    // session can run any more; record says so.
    bool Lost(ServerError& record) const;

    // Frees the connection for a new command.
    void Quiesce();
    void SetStreaming(PgStatement* statement) { streaming_ = statement; }
    PgStatement* Streaming() const { return streaming_; }

    // Waits on PostgreSQL so far: a test's measure of what a request costs.
    uint64_t RoundTrips() const { return roundTrips_; }
    // A pipeline sent: its results are waited for.
    void Waited() { ++roundTrips_; }

    // A command without parameters or results in a round trip of its own;
    // false with error.
    bool Command(const char* sql, ServerError& error);
    // A query with text parameters (NULL for a null value) in a round trip
    // of its own: the result when it succeeded, nullptr with error
    // otherwise.
    PGresult* Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error);

private:
    PGconn* conn_;
    PgCanceller canceller_;
    bool onStandby_ = false;
    ServerError lost_;  // empty while the server serves
    PgStatement* streaming_ = nullptr;
    uint64_t roundTrips_ = 0;
    NoticeQueue* notices_ = nullptr;  // the session's, or null
};

}  // namespace vordad

// The record of a failed result on the session's connection (a PgLink or
// the PgConnection over it).
#define VORDAD_PG_FAILURE(connection, result) (connection).Failure(result, __FILE_NAME__, __LINE__)
