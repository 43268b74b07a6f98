#include "backends/postgres/pg_servers.h"

#include <cstring>
#include <vector>

#include "backends/postgres/pg_conninfo.h"
#include "backends/postgres/pg_errors.h"

namespace vordad {

// Every session reads and writes UTF-8, ISO dates and money in the C form,
// whatever the server's defaults: the value forms depend on it.
const char PgServers::kSessionSetup[] =
    "SET DateStyle = 'ISO, YMD'; SET bytea_output = 'hex'; SET IntervalStyle = 'iso_8601'; "
    "SET lc_monetary = 'C'; "
    "SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname IN "
    "('pg_execute_server_program', 'pg_read_server_files', 'pg_write_server_files') "
    "AND pg_catalog.pg_has_role(oid, 'MEMBER')";

const char* const PgServers::kServerPowers[3] = {"pg_execute_server_program", "pg_read_server_files",
                                                 "pg_write_server_files"};

namespace {

// PostgreSQL's refusals that say nothing of the login: the server is full
// or its database is missing. In any other language than English they read
// as a refusal of the login, which is what the client is told then.
bool RefusalOfAll(const std::string& text) {
    static const char* const kTexts[] = {"too many clients", "remaining connection slots are reserved",
                                         "the database system is"};
    for (const char* t : kTexts)
        if (text.find(t) != std::string::npos)
            return true;
    return text.find("database \"") != std::string::npos && text.find("\" does not exist") != std::string::npos;
}

}  // namespace

PGconn* PgServers::Open(const std::string& conninfo, const EngineLogin* login, ServerError& error) const {
    // connect_timeout before the string: its own setting wins. Without one
    // a host that does not answer holds the login for the system's TCP
    // timeout before libpq tries the next host of the list. A login's name
    // and password after it: they win.
    std::vector<const char*> keys = {"connect_timeout", "dbname", "client_encoding", "fallback_application_name"};
    std::vector<const char*> values = {"10", conninfo.c_str(), "UTF8", "vordad"};
    if (login) {
        keys.insert(keys.end(), {"user", "password"});
        values.insert(values.end(), {login->user.c_str(), login->password.c_str()});
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn) {
        error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a PostgreSQL connection");
        return nullptr;
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        error = VORDAD_PG_ERROR(conn, nullptr);
        error.text = OneLine(error.text);
        // The server answered (ping needs no login) and refused: the
        // login's fault, unless it refuses everyone alike.
        bool refused = login && !RefusalOfAll(error.text) && PQpingParams(keys.data(), values.data(), 1) == PQPING_OK;
        error.SetState(refused ? States::kInvalidAuthorization : States::kUnableToConnect);
        PQfinish(conn);
        return nullptr;
    }
    if (login && !PQconnectionUsedPassword(conn)) {
        error = VORDAD_ERROR(States::kInvalidAuthorization, 0,
                             "PostgreSQL admitted the login without its password (trust, peer, ident or a "
                             "certificate in pg_hba.conf): vordad serves only logins PostgreSQL checks by password");
        PQfinish(conn);
        return nullptr;
    }
    if (!SetUp(conn, error)) {
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

bool PgServers::SetUp(PGconn* conn, ServerError& error) const {
    // Checked on every connection: after a failover, or on a standby named
    // apart, the role may not be the one checked at start-up.
    const char* superuser = PQparameterStatus(conn, "is_superuser");
    if (superuser && strcmp(superuser, "on") == 0 && !allowSuperuser_) {
        error = VORDAD_ERRORF(States::kUnableToConnect, 0,
                              "the PostgreSQL role %s is a superuser, and its sessions would run with its rights: "
                              "give vordad and its users roles of their own (see docs/server.md) or start it with "
                              "--allow-superuser",
                              PQuser(conn));
        return false;
    }
    PGresult* r = PQexec(conn, kSessionSetup);
    bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    if (!ok) {
        error = VORDAD_PG_ERROR(conn, r);
    } else if (strcmp(PQgetvalue(r, 0, 0), "0") != 0 && !allowSuperuser_) {
        ok = false;
        error = VORDAD_ERRORF(States::kUnableToConnect, 0,
                              "the PostgreSQL role %s is a member of %s, %s or %s, and its sessions could run "
                              "programs or read and write files as PostgreSQL's user: revoke those (see "
                              "docs/server.md) or start vordad with --allow-superuser",
                              PQuser(conn), kServerPowers[0], kServerPowers[1], kServerPowers[2]);
    }
    PQclear(r);
    return ok;
}

PGconn* PgServers::OpenStandby(const EngineLogin* login) {
    using Clock = std::chrono::steady_clock;
    if (standby_.empty())
        return nullptr;
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    if (now < retryAt_.load())
        return nullptr;
    ServerError error;
    PGconn* conn = Open(standby_, login, error);
    if (!conn && error.sqlstate == States::kInvalidAuthorization.Text()) {
        StandbyRefused(error);
        return nullptr;
    }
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
