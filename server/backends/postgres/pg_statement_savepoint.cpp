/*
 * Guards each statement of a transaction with a savepoint, so that a failed one can be undone
 * without losing the transaction. Opened reads the connection's state, Queue puts the guard before
 * a statement, and QueueInnerEnd or QueueLastEnd puts its end after. The outcome is unknown while
 * commands are queued, so standing_ is a forecast that Closed settles from the transaction status.
 */
#include "backends/postgres/pg_statement_savepoint.h"

#include <atomic>

namespace vordad {

namespace {

std::atomic<bool> defaultOn{true};

// vordad's own name: a client's savepoints keep theirs.
#define VORDAD_SAVEPOINT "vordad_statement"
constexpr char kSavepoint[] = "SAVEPOINT " VORDAD_SAVEPOINT;
constexpr char kRollbackTo[] = "ROLLBACK TO SAVEPOINT " VORDAD_SAVEPOINT;
constexpr char kRelease[] = "RELEASE SAVEPOINT " VORDAD_SAVEPOINT;
constexpr char kUndo[] = "ROLLBACK TO SAVEPOINT " VORDAD_SAVEPOINT "; RELEASE SAVEPOINT " VORDAD_SAVEPOINT "; ";
#undef VORDAD_SAVEPOINT

}  // namespace

void PgStatementSavepoint::SetDefault(bool on) { defaultOn = on; }

PgStatementSavepoint::PgStatementSavepoint() : on_(defaultOn) {}

// Clears standing_ as it hands the text out: the caller must send it, ahead of its own SQL.
const char* PgStatementSavepoint::TakeUndo() {
    if (!standing_)
        return "";
    standing_ = false;
    return kUndo;
}

bool PgStatementSavepoint::Send(PGconn* conn, const char* sql) {
    // PQsendQuery is not allowed in pipeline mode; this form takes one command per string, so
    // kUndo cannot go through here.
    return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
}

void PgStatementSavepoint::Opened(PGconn* conn) {
    PGTransactionStatusType status = PQtransactionStatus(conn);
    // A transaction that failed without a savepoint to return to stays
    // failed, as PostgreSQL has it.
    inTransaction_ = on_ && (status == PQTRANS_INTRANS || (status == PQTRANS_INERROR && standing_));
    segment_ = lastSent_ = lastGuarded_ = false;
    standingAtSync_ = standing_;
}

bool PgStatementSavepoint::Queue(PGconn* conn, bool guard, bool begun, int& results) {
    results = 0;
    if (!on_ || segment_)
        return true;
    // begun stands for a BEGIN queued but not yet run, which the status read in Opened cannot
    // show.
    if (guard && (inTransaction_ || begun)) {
        if (!Send(conn, standing_ ? kRollbackTo : kSavepoint))
            return false;
        results = 1;
        segment_ = true;
        standing_ = false;
        return true;
    }
    // An unguarded statement, a COMMIT say, must not meet the failed state: two commands, two
    // results to read.
    if (standing_) {
        if (!Send(conn, kRollbackTo) || !Send(conn, kRelease))
            return false;
        results = 2;
        standing_ = false;
    }
    return true;
}

bool PgStatementSavepoint::QueueInnerEnd(PGconn* conn) {
    if (segment_) {
        // After a success these keep the work and set a new savepoint; after a failure the aborted
        // pipeline skips both and the old one stands. Either way the next Queue can send ROLLBACK
        // TO.
        if (!Send(conn, kRelease) || !Send(conn, kSavepoint))
            return false;
        segment_ = false;
        standing_ = true;
    }
    standingAtSync_ = standing_;
    return true;
}

bool PgStatementSavepoint::QueueLastEnd(PGconn* conn) {
    lastGuarded_ = segment_;
    if (segment_) {
        if (!Send(conn, kRelease))
            return false;
        segment_ = false;
    }
    lastSent_ = true;
    return true;
}

void PgStatementSavepoint::Closed(PGconn* conn) {
    PGTransactionStatusType status = PQtransactionStatus(conn);
    if (status != PQTRANS_INTRANS && status != PQTRANS_INERROR)
        standing_ = false;  // no transaction: nothing stands
    else if (lastSent_)
        // The RELEASE did not run: the last statement failed.
        standing_ = lastGuarded_ && status == PQTRANS_INERROR;
    else
        standing_ = standingAtSync_;  // the last segment never went
    segment_ = lastSent_ = lastGuarded_ = false;
}

}  // namespace vordad
