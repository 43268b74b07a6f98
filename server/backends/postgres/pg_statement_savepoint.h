// Statement-level rollback inside a transaction: each of the client's
// statements, and each look-up of vordad's own, runs under a savepoint,
// so that its failure undoes it alone and the transaction goes on.
// Outside a transaction each statement is a transaction of its own
// already, and nothing is added. The savepoint's commands ride in the
// statement's own pipeline (pg_pipeline.h) and cost no round trip:
//   - SAVEPOINT before the statement and RELEASE after it, in the same
//     sync point;
//   - a failure skips the RELEASE: the savepoint stands in the failed
//     transaction, and the session's next send begins with ROLLBACK TO
//     it, which undoes the failure and stays as that send's savepoint;
//   - a segment of vordad's own with a sync point of its own before more
//     commands of the same send ends with RELEASE and a new SAVEPOINT, so
//     that the next segment begins with ROLLBACK TO whether it failed or
//     not;
//   - a statement that steers the transaction itself
//     (pg_transaction_control.h) runs without, after the ROLLBACK TO and
//     RELEASE of one that stands.
// Off (--statement-rollback off), nothing is added and a failure fails
// the transaction, as PostgreSQL has it.
#pragma once

#include <libpq-fe.h>

namespace vordad {

class PgStatementSavepoint {
public:
    // Whether the connections made from then on have it; set once at
    // start-up, before any session.
    static void SetDefault(bool on);
    PgStatementSavepoint();

    bool On() const { return on_; }
    void Set(bool on) {
        on_ = on;
        standing_ = standing_ && on;
    }

    // A failed statement's savepoint stands: the failure is undone by the
    // next command, and the transaction goes on.
    bool Standing() const { return standing_; }
    // The transaction is rolled back whole: nothing stands.
    void Forget() { standing_ = false; }
    // For a command of its own text: what undoes a standing failure, to go
    // first in the same text ("" when none stands).
    const char* TakeUndo();

    // A pipeline opened on conn, nothing queued yet.
    void Opened(PGconn* conn);
    // Before the caller's commands: the savepoint when they run in a
    // transaction (already open, or begun: its BEGIN was just queued);
    // guard false: a statement that runs without, before which a standing
    // one is undone and let go. results: how many results it queued.
    // False when libpq refused.
    bool Queue(PGconn* conn, bool guard, bool begun, int& results);
    // Before a sync point that more commands of the send follow.
    bool QueueInnerEnd(PGconn* conn);
    // Before the send's last sync point.
    bool QueueLastEnd(PGconn* conn);
    // The pipeline closed, every result read: whether its savepoint stands.
    void Closed(PGconn* conn);

private:
    static bool Send(PGconn* conn, const char* sql);

    bool on_;
    bool standing_ = false;  // once every command queued has run: a savepoint stands
    // The open pipeline's: in a transaction when opened, a segment under
    // the savepoint open, what stood at the last sync point sent, and
    // whether the last segment was sent and under the savepoint.
    bool inTransaction_ = false;
    bool segment_ = false;
    bool standingAtSync_ = false;
    bool lastSent_ = false;
    bool lastGuarded_ = false;
};

}  // namespace vordad
