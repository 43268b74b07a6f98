#include "backends/postgres/pg_backend.h"

#include <libpq-fe.h>

#include <string>

#include "backends/init_script.h"
#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_errors.h"

namespace vordad {

namespace {

bool HasTables(PGconn* conn) {
    PGresult* r =
        PQexec(conn, "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = pg_catalog.current_schema() LIMIT 1");
    bool any = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
    return any;
}

}  // namespace

PostgresBackend::PostgresBackend(PostgresSettings settings)
    : settings_(std::move(settings)),
      servers_(std::make_unique<PgServers>(settings_.conninfo, settings_.standbyConninfo, settings_.allowSuperuser,
                                           settings_.log)) {}

bool PostgresBackend::Initialise(ServerError& error) {
    PGconn* conn = servers_->OpenPrimary(nullptr, error);
    if (!conn)
        return false;
    if (settings_.checksLogins)
        WarnOfMemberships(conn);
    // A standby that does not answer yet is no reason not to start: the
    // log says so, and read-only sessions use the primary meanwhile.
    if (PGconn* standby = servers_->OpenStandby(nullptr))
        PQfinish(standby);
    const char* server = PQparameterStatus(conn, "server_version");
    version_ = std::string("vordad 0.1 (PostgreSQL ") + (server ? server : "?") + ")";
    bool ok = true;
    if (!settings_.initScript.empty() && !HasTables(conn)) {
        std::string script;
        ok = ReadInitScript(settings_.initScript, script, error);
        if (ok) {
            // The script is the operator's own, run as one transaction.
            PGresult* r = PQexec(conn, script.c_str());
            ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
            ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
            if (!ok)
                error = VORDAD_PG_ERROR(conn, r);
            PQclear(r);
        }
    }
    PQfinish(conn);
    return ok;
}

std::unique_ptr<BackendConnection> PostgresBackend::Connect(ServerError& error) {
    PGconn* conn = servers_->OpenPrimary(nullptr, error);
    if (!conn)
        return nullptr;
    return std::make_unique<PgConnection>(conn, settings_.valueLimit, servers_.get());
}

std::unique_ptr<BackendConnection> PostgresBackend::ConnectAs(const EngineLogin& login, ServerError& error) {
    PGconn* conn = servers_->OpenPrimary(&login, error);
    if (!conn)
        return nullptr;
    return std::make_unique<PgConnection>(conn, settings_.valueLimit, servers_.get(),
                                          std::make_unique<EngineLogin>(login.user, login.password));
}

void PostgresBackend::WarnOfMemberships(PGconn* conn) const {
    // No session runs as vordad's role when PostgreSQL checks the logins:
    // what it may do through other roles is only what an attacker who
    // took vordad over could use.
    PGresult* r = PQexec(conn,
                         "SELECT pg_catalog.string_agg(pg_catalog.quote_ident(r.rolname), ', ' ORDER BY r.rolname) "
                         "FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles r ON r.oid = m.roleid "
                         "WHERE m.member = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user)");
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0) && settings_.log)
        settings_.log->Line(
            "warning: vordad's own PostgreSQL role %s is a member of %s: PostgreSQL checks each "
            "login, so it needs no role but its own (REVOKE them)",
            PQuser(conn), PQgetvalue(r, 0, 0));
    PQclear(r);
}

}  // namespace vordad
