// Whether a session is in a transaction of its own, and the BEGIN of
// autocommit off, which waits for the transaction's first statement to go
// in the same round trip. An execution queues it after the statement's
// parse, so that a text run at once that does not parse leaves the
// transaction as though it had been refused before it began; a prepare
// queues it first (pg_parse_pipeline.h); a command of its own sends it in
// the same text.
#pragma once

#include <libpq-fe.h>

namespace vordad {

class PgDeferredBegin {
public:
    // Begins outside a transaction: the BEGIN waits.
    void Defer() { pending_ = ours_ = true; }
    // A BEGIN of ours sent at once; the end of its transaction.
    void Began() { ours_ = true; }
    void Ended() { ours_ = false; }
    // The end of a transaction in which nothing ran: true when the BEGIN
    // was still waiting, which then never goes.
    bool Forget();
    // Takes the waiting BEGIN for a command of its own; true when one
    // waited, and the caller sends it.
    bool TakePending();

    bool InTransaction(PGconn* conn);
    // Outside any transaction: each statement commits on its own.
    bool Autocommitting(PGconn* conn) const { return !pending_ && PQtransactionStatus(conn) == PQTRANS_IDLE; }

    // In a pipeline (pg_pipeline.h), which holds none yet when opened.
    void Opened() { queued_ = false; }
    // Queues the BEGIN when one waits; false when libpq refused it.
    bool Queue(PGconn* conn);
    bool Queued() const { return queued_; }
    // Its result, in its turn; one that did not run (after a failed parse)
    // waits for the next statement.
    void Read(PGconn* conn, PGresult* result);
    // The pipeline closed before its result was read: it never ran, and
    // waits again when the server is outside a transaction still.
    void Closed(PGconn* conn);

private:
    bool ours_ = false;     // a BEGIN of ours not yet ended
    bool pending_ = false;  // that BEGIN waits for the next command
    bool queued_ = false;   // it is queued in the open pipeline
};

}  // namespace vordad
