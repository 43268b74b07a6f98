#include "backends/postgres/pg_pipeline.h"

namespace vordad {

bool PgPipeline::Open(std::vector<std::string>& deallocations, ServerError& error) {
    link_.Quiesce();
    PGconn* conn = link_.Handle();
    if (!PQenterPipelineMode(conn)) {
        error = VORDAD_PG_FAILURE(link_, nullptr);
        return false;
    }
    deallocating_ = 0;
    deallocationSync_ = false;
    ownQueued_ = ownTaken_ = 0;
    begin_.Opened();
    savepoint_.Opened(conn);
    // A failed transaction refuses every command but its end: the names
    // wait for the next chance, unless the failure is undone first.
    if (deallocations.empty() || (PQtransactionStatus(conn) == PQTRANS_INERROR && !savepoint_.Standing()))
        return true;
    int own = 0;
    if (!savepoint_.Queue(conn, true, false, own) || !PushOwn(false, own)) {
        error = VORDAD_PG_FAILURE(link_, nullptr);
        Close();
        return false;
    }
    for (const std::string& name : deallocations) {
        // The names are this connection's own ("vordo_N").
        if (!PQsendQueryParams(conn, ("DEALLOCATE " + name).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            break;
        ++deallocating_;
    }
    deallocations.erase(deallocations.begin(), deallocations.begin() + static_cast<std::ptrdiff_t>(deallocating_));
    if (!Sync()) {
        error = VORDAD_PG_FAILURE(link_, nullptr);
        Close();
        return false;
    }
    deallocationSync_ = true;
    return true;
}

bool PgPipeline::Sync() { return savepoint_.QueueInnerEnd(link_.Handle()) && PQpipelineSync(link_.Handle()); }

bool PgPipeline::PushOwn(bool begin, int results) {
    if (ownQueued_ == sizeof own_ / sizeof own_[0])
        return false;  // more than any statement's pipeline holds
    own_[ownQueued_++] = Own{begin, results};
    return true;
}

void PgPipeline::TakeOwn() {
    if (ownTaken_ == ownQueued_)
        return;
    const Own& own = own_[ownTaken_++];
    if (own.begin)
        begin_.Read(link_.Handle(), Take());
    for (int i = 0; i < own.results; ++i)
        PQclear(Take());
}

bool PgPipeline::QueueBegin(bool guard) {
    PGconn* conn = link_.Handle();
    if (!begin_.Queue(conn))
        return false;
    int own = 0;
    return savepoint_.Queue(conn, guard, begin_.Queued(), own) && PushOwn(begin_.Queued(), own);
}

bool PgPipeline::QueueGuard(bool guard) {
    int own = 0;
    return savepoint_.Queue(link_.Handle(), guard, false, own) && PushOwn(false, own);
}

bool PgPipeline::Send(ServerError& error) {
    link_.Waited();
    if (!savepoint_.QueueLastEnd(link_.Handle()) || !PQpipelineSync(link_.Handle())) {
        error = VORDAD_PG_FAILURE(link_, nullptr);
        Close();
        return false;
    }
    // A deallocation that failed found its statement gone already.
    if (!deallocationSync_)
        return true;
    deallocationSync_ = false;
    TakeOwn();
    for (; deallocating_; --deallocating_)
        PQclear(Take());
    if (!TakeSync()) {
        error = VORDAD_PG_FAILURE(link_, nullptr);
        Close();
        return false;
    }
    return true;
}

void PgPipeline::Drop(PGresult* r) {
    if (!r)
        return;
    PGconn* conn = link_.Handle();
    ExecStatusType status = PQresultStatus(r);
    PQclear(r);
    if (status == PGRES_COPY_IN) {
        PQputCopyEnd(conn, "COPY is not served by vordad");
    } else if (status == PGRES_COPY_OUT) {
        char* buffer = nullptr;
        while (PQgetCopyData(conn, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
}

PGresult* PgPipeline::Take() {
    PGconn* conn = link_.Handle();
    PGresult* r = PQgetResult(conn);
    if (!r)
        return nullptr;
    ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_PIPELINE_SYNC)
        return r;  // a sync point is not followed by the end of a command
    // Whatever else the command gives up to its end is dropped.
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
        Drop(r);
        r = nullptr;
    }
    while (PGresult* more = PQgetResult(conn)) {
        Drop(more);
        if (PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    if (!r)
        r = PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
    return r;
}

bool PgPipeline::TakeSync() {
    PGconn* conn = link_.Handle();
    // A command's results end in one null; two in a row: nothing is left.
    int nulls = 0;
    while (PQstatus(conn) == CONNECTION_OK && nulls < 2) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            ++nulls;
            continue;
        }
        nulls = 0;
        bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        Drop(r);
        if (sync)
            return true;
    }
    return false;
}

void PgPipeline::Close() {
    PGconn* conn = link_.Handle();
    // Every sync sent has its result: read to the last.
    int nulls = 0;
    while (PQpipelineStatus(conn) != PQ_PIPELINE_OFF && !PQexitPipelineMode(conn) && PQstatus(conn) == CONNECTION_OK &&
           nulls < 2) {
        PGresult* r = PQgetResult(conn);
        nulls = r ? 0 : nulls + 1;
        Drop(r);
    }
    deallocating_ = 0;
    deallocationSync_ = false;
    ownQueued_ = ownTaken_ = 0;
    // A pipeline that failed before its BEGIN ran: still to come.
    begin_.Closed(conn);
    savepoint_.Closed(conn);
}

}  // namespace vordad
