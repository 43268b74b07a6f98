// A statement runs as one libpq pipeline: whatever it needs besides (a
// parse, a description, the origins of its columns, the deferred BEGIN,
// the statement's savepoint, the deallocation of statements no longer
// kept) goes in the same send, so that each execution costs one round
// trip. Open enters pipeline mode and queues the deallocations that wait
// (a sync point of their own, so that their failure touches nothing
// else); the caller queues its commands, ending a segment of its own with
// Sync; Send adds the closing sync, sends all and reads the deallocations'
// results. Take then reads one command's result (nullptr when the
// connection failed), TakeSync a sync point's; Close reads what is left up
// to the last sync point and leaves pipeline mode.
#pragma once

#include <libpq-fe.h>

#include <cstddef>
#include <string>
#include <vector>

#include "backends/postgres/pg_deferred_begin.h"
#include "backends/postgres/pg_link.h"
#include "backends/postgres/pg_statement_savepoint.h"
#include "errors/error_record.h"

namespace vordad {

class PgPipeline {
public:
    PgPipeline(PgLink& link, PgDeferredBegin& begin) : link_(link), begin_(begin) {}

    // deallocations: the names of statements to drop; those queued leave
    // the list, the rest wait for the next pipeline.
    bool Open(std::vector<std::string>& deallocations, ServerError& error);
    bool Send(ServerError& error);
    // Ends a segment before more of the send: a sync point, with the
    // savepoint carried over it.
    bool Sync();
    PGresult* Take();
    bool TakeSync();
    void Close();
    // Reads and drops one result, ending any COPY it starts.
    void Drop(PGresult* result);

    // The deferred BEGIN in its place among the caller's commands, with
    // the savepoint of the commands after it, and their results in their
    // turn (nothing when none was queued). guard false: a statement that
    // steers the transaction itself, which runs without the savepoint.
    bool QueueBegin(bool guard = true);
    void TakeBegin() { TakeOwn(); }
    // The savepoint of the caller's commands in a transaction already
    // open, at their start; its results in their turn.
    bool QueueGuard(bool guard = true);
    void TakeGuard() { TakeOwn(); }

    PgStatementSavepoint& Savepoint() { return savepoint_; }

private:
    // What one QueueBegin or QueueGuard queued, read back in the same order.
    struct Own {
        bool begin = false;
        int results = 0;  // of the savepoint's commands
    };
    bool PushOwn(bool begin, int results);
    void TakeOwn();

    PgLink& link_;
    PgDeferredBegin& begin_;
    PgStatementSavepoint savepoint_;
    size_t deallocating_ = 0;        // deallocations queued in the open pipeline
    bool deallocationSync_ = false;  // their sync point was queued
    Own own_[6];
    size_t ownQueued_ = 0, ownTaken_ = 0;
};

}  // namespace vordad
