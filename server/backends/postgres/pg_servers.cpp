#include "backends/postgres/pg_servers.h"

#include <cstring>

#include "backends/postgres/pg_conninfo.h"
#include "backends/postgres/pg_errors.h"

namespace vordad {

// Every session reads and writes UTF-8 and ISO dates, whatever the server's
// defaults: the value forms depend on it.
const char PgServers::kSessionSetup[] =
    "SET DateStyle = 'ISO, YMD'; SET bytea_output = 'hex'; SET IntervalStyle = 'iso_8601'";

PGconn* PgServers::Open(const std::string& conninfo, ServerError& error) const {
    // connect_timeout before the string: its own setting wins. Without one
    // a host that does not answer holds the login for the system's TCP
    // timeout before libpq tries the next host of the list.
    const char* keys[] = {"connect_timeout", "dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* values[] = {"10", conninfo.c_str(), "UTF8", "vordad", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (!conn) {
        error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a PostgreSQL connection");
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = VORDAD_PG_ERROR(conn, nullptr);
        error.SetState(States::kUnableToConnect);
        PQfinish(conn);
        return nullptr;
    }
    // Checked on every connection: after a failover, or on a standby named
    // apart, the role may not be the one checked at start-up.
    const char* superuser = PQparameterStatus(conn, "is_superuser");
    if (superuser && strcmp(superuser, "on") == 0 && !allowSuperuser_) {
        error = VORDAD_ERRORF(States::kUnableToConnect, 0,
                              "the PostgreSQL role %s is a superuser, and every client would run with its rights: "
                              "give vordad a role of its own (see docs/server.md) or start it with --allow-superuser",
                              PQuser(conn));
        PQfinish(conn);
        return nullptr;
    }
    PGresult* r = PQexec(conn, kSessionSetup);
    bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        error = VORDAD_PG_ERROR(conn, r);
    PQclear(r);
    if (!ok) {
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

PGconn* PgServers::OpenStandby() {
    using Clock = std::chrono::steady_clock;
    if (standby_.empty())
        return nullptr;
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    if (now < retryAt_.load())
        return nullptr;
    ServerError error;
    PGconn* conn = Open(standby_, error);
    if (conn) {
        if (standbyDown_.exchange(false) && log_)
            log_->Line("the PostgreSQL standby %s answers again: read-only sessions use it",
                       MaskConninfo(standby_).c_str());
        return conn;
    }
    retryAt_ = now + std::chrono::duration_cast<std::chrono::nanoseconds>(kStandbyRetry).count();
    if (!standbyDown_.exchange(true) && log_)
        log_->Line("no PostgreSQL standby of %s answers (%s): read-only sessions use the primary until one does",
                   MaskConninfo(standby_).c_str(), OneLine(error.text).c_str());
    return nullptr;
}

void PgServers::StandbyRefused(const ServerError& error) {
    if (!refusalLogged_.exchange(true) && log_)
        log_->Line(
            "the PostgreSQL standby %s refused a read-only session's settings (%s): such sessions use the "
            "primary (logged once)",
            MaskConninfo(standby_).c_str(), OneLine(error.text).c_str());
}

}  // namespace vordad
