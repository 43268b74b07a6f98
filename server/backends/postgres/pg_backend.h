// The PostgreSQL engine through libpq: one PostgreSQL connection per
// session, made from a libpq connection string (several hosts allowed:
// libpq picks the one its target_session_attrs asks for).
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "backends/backend.h"
#include "backends/postgres/pg_servers.h"
#include "server_log.h"

namespace vordad {

struct PostgresSettings {
    std::string conninfo;
    // SQL script run at start-up when the current schema holds no tables.
    std::string initScript;
    uint32_t valueLimit = 0xffffffffu;  // see PgConnection::valueLimit
    // Every client runs with the role's rights: a superuser's would let
    // any of them run programs and read files as PostgreSQL's user.
    bool allowSuperuser = false;
    // Standbys for the sessions in read-only mode; empty: none.
    std::string standbyConninfo = {};
    ServerLog* log = nullptr;  // for what no session reports
    // Each session logs in to PostgreSQL as its client's own user with its
    // password, and PostgreSQL checks it; false: every session connects as
    // the role of conninfo, the logins checked by vordad.
    bool checksLogins = false;
};

class PostgresBackend : public Backend {
public:
    explicit PostgresBackend(PostgresSettings settings);
    bool Initialise(ServerError& error) override;
    std::unique_ptr<BackendConnection> Connect(ServerError& error) override;
    bool ChecksLogins() const override { return settings_.checksLogins; }
    std::unique_ptr<BackendConnection> ConnectAs(const EngineLogin& login, ServerError& error) override;
    std::string Version() const override { return version_; }
    SqlDialect Dialect() const override { return SqlDialect::Postgres; }
    bool RolesApply() const override { return true; }

private:
    // A log line when vordad's role is a member of other roles.
    void WarnOfMemberships(PGconn* conn) const;

    PostgresSettings settings_;
    std::unique_ptr<PgServers> servers_;  // shared by the sessions' connections
    std::string version_ = "vordad 0.1 (PostgreSQL)";
};

}  // namespace vordad
