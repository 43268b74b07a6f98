#include "backends/postgres/pg_deferred_begin.h"

namespace vordad {

bool PgDeferredBegin::Forget() {
    if (!pending_)
        return false;
    pending_ = ours_ = false;
    return true;
}

bool PgDeferredBegin::TakePending() {
    if (!pending_)
        return false;
    pending_ = false;
    return true;
}

bool PgDeferredBegin::InTransaction(PGconn* conn) {
    if (pending_)
        return true;
    switch (PQtransactionStatus(conn)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR: return true;
    case PQTRANS_ACTIVE:  // a result is streaming
        return ours_;
    default: ours_ = false; return false;
    }
}

bool PgDeferredBegin::Queue(PGconn* conn) {
    if (!pending_)
        return true;
    if (!PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    pending_ = false;
    queued_ = true;
    return true;
}

void PgDeferredBegin::Read(PGconn* conn, PGresult* r) {
    queued_ = false;
    if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
        pending_ = PQtransactionStatus(conn) != PQTRANS_INERROR;
    PQclear(r);
}

void PgDeferredBegin::Closed(PGconn* conn) {
    if (!queued_)
        return;
    queued_ = false;
    pending_ = PQtransactionStatus(conn) == PQTRANS_IDLE;
}

}  // namespace vordad
