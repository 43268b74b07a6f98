#include "backends/postgres/pg_backend.h"

#include <libpq-fe.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_errors.h"

namespace vordad {

namespace {

// Every session reads and writes UTF-8 and ISO dates, whatever the server's
// defaults: the value forms depend on it.
const char kSessionSetup[] = "SET DateStyle = 'ISO, YMD'; SET bytea_output = 'hex'; SET IntervalStyle = 'iso_8601'";

PGconn* Open(const std::string& conninfo, ServerError& error) {
    const char* keys[] = {"dbname", "client_encoding", "fallback_application_name", nullptr};
    const char* values[] = {conninfo.c_str(), "UTF8", "vordad", nullptr};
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

bool HasTables(PGconn* conn) {
    PGresult* r =
        PQexec(conn, "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = pg_catalog.current_schema() LIMIT 1");
    bool any = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
    return any;
}

}  // namespace

bool PostgresBackend::Initialise(ServerError& error) {
    PGconn* conn = Open(settings_.conninfo, error);
    if (!conn)
        return false;
    const char* superuser = PQparameterStatus(conn, "is_superuser");
    if (superuser && strcmp(superuser, "on") == 0 && !settings_.allowSuperuser) {
        error = VORDAD_ERRORF(States::kUnableToConnect, 0,
                              "the PostgreSQL role %s is a superuser, and every client would run with its rights: "
                              "give vordad a role of its own (see the README) or start it with --allow-superuser",
                              PQuser(conn));
        PQfinish(conn);
        return false;
    }
    const char* server = PQparameterStatus(conn, "server_version");
    version_ = std::string("vordad 0.1 (PostgreSQL ") + (server ? server : "?") + ")";
    bool ok = true;
    if (!settings_.initScript.empty() && !HasTables(conn)) {
        std::ifstream in(settings_.initScript);
        if (!in) {
            error = VORDAD_ERROR(States::kGeneralError, 0, "cannot read the script " + settings_.initScript);
            ok = false;
        } else {
            std::stringstream script;
            script << in.rdbuf();
            // The script is the operator's own, run as one transaction.
            PGresult* r = PQexec(conn, script.str().c_str());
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
    PGconn* conn = Open(settings_.conninfo, error);
    if (!conn)
        return nullptr;
    return std::make_unique<PgConnection>(conn, settings_.valueLimit);
}

}  // namespace vordad
