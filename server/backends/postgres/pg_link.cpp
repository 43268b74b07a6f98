#include "backends/postgres/pg_link.h"

#include <cstring>
#include <string>

#include "backends/postgres/pg_errors.h"
#include "backends/postgres/pg_notices.h"
#include "backends/postgres/pg_statement.h"

namespace vordad {

PgLink::PgLink(PGconn* conn) : conn_(conn), canceller_(conn) { PQsetNoticeReceiver(conn_, ReceivePgNotice, &notices_); }

PgLink::~PgLink() { PQfinish(conn_); }

void PgLink::Replace(PGconn* next, bool standby) {
    PQsetNoticeReceiver(next, ReceivePgNotice, &notices_);
    canceller_.Reset(next);
    PQfinish(conn_);
    conn_ = next;
    onStandby_ = standby;
}

namespace {

bool StateIs(const char* state, const char* prefix) { return state && strncmp(state, prefix, strlen(prefix)) == 0; }

}  // namespace

ServerError PgLink::Failure(const PGresult* result, const char* file, int line) {
    ServerError error = PgError(conn_, result, file, line);
    if (!lost_.Empty())
        return lost_;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Shut down (57P01 to 57P03), the link gone (class 08), or a primary
    // that refuses writes because it is in recovery now.
    const char* hotStandby = PQparameterStatus(conn_, "in_hot_standby");
    bool demoted = !onStandby_ && StateIs(state, "25006") && hotStandby && strcmp(hotStandby, "on") == 0;
    bool gone = PQstatus(conn_) == CONNECTION_BAD || StateIs(state, "57P01") || StateIs(state, "57P02") ||
                StateIs(state, "57P03") || StateIs(state, "08");
    if (!gone && !demoted)
        return error;
    lost_ = MakeError(States::kCommunicationLinkFailure, 0,
                      std::string("communication link failure: the PostgreSQL ") + (onStandby_ ? "standby" : "server") +
                          " of this session stopped or failed over; reconnect (" + OneLine(error.text) + ")",
                      file, line);
    return lost_;
}

bool PgLink::Lost(ServerError& record) const {
    if (lost_.Empty() && PQstatus(conn_) != CONNECTION_BAD)
        return false;
    record = lost_.Empty() ? VORDAD_ERROR(States::kCommunicationLinkFailure, 0,
                                          "communication link failure: the PostgreSQL server of this session "
                                          "stopped or failed over; reconnect")
                           : lost_;
    return true;
}

void PgLink::Quiesce() {
    if (streaming_)
        streaming_->Detach();
    streaming_ = nullptr;
}

bool PgLink::Command(const char* sql, ServerError& error) {
    ++roundTrips_;
    PGresult* r = PQexec(conn_, sql);
    bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        error = VORDAD_PG_FAILURE(*this, r);
    PQclear(r);
    return ok;
}

PGresult* PgLink::Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error) {
    ++roundTrips_;
    PGresult* r =
        PQexecParams(conn_, sql, static_cast<int>(parameters.size()), nullptr, parameters.data(), nullptr, nullptr, 0);
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
        return r;
    error = VORDAD_PG_FAILURE(*this, r);
    PQclear(r);
    return nullptr;
}

}  // namespace vordad
