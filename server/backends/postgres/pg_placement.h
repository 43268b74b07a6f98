// Which server a session's connection is on: a standby while the session
// is read-only and not serializable (a hot standby refuses serializable
// transactions) and one answers, the primary otherwise. The connection
// moves only while it holds nothing of the session's but its settings,
// which go along: its login, its role, its isolation level, read-only mode. A
// prepared statement or a transaction would be lost: then it stays.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "backends/postgres/pg_deferred_begin.h"
#include "backends/postgres/pg_link.h"
#include "backends/postgres/pg_role.h"
#include "backends/postgres/pg_servers.h"
#include "errors/error_record.h"

namespace vordad {

class PgPlacement {
public:
    // servers: where a read-only session may move; null: it stays. login:
    // the client's, null for the --postgres role.
    PgPlacement(PgLink& link, PgDeferredBegin& transaction, const PgRole& role, PgServers* servers,
                const EngineLogin* login)
        : link_(link), transaction_(transaction), role_(role), servers_(servers), login_(login) {}

    // The session prepared something: its statements live on this
    // connection.
    void Used() { used_ = true; }
    // The connection for read-only mode on or off, or for an isolation
    // level; false with error when the primary cannot be reached.
    bool ForReadOnly(bool on, ServerError& error) { return Place(on, serializable_, error); }
    bool ForIsolation(bool serializable, ServerError& error) { return Place(readOnly_, serializable, error); }
    // The settings once in force, for a new connection to take.
    void ReadOnlySet(bool on) { readOnly_ = on; }
    void IsolationSet(const char* sql, bool serializable) {
        isolation_ = sql;
        serializable_ = serializable;
    }
    bool ReadOnly() const { return readOnly_; }

private:
    // On the standby when the session is read-only and not serializable
    // and the connection holds nothing yet; on the primary otherwise.
    bool Place(bool readOnly, bool serializable, ServerError& error);
    // The session's connection replaced by one to the standby (or back to
    // the primary), its settings taken along; false leaves it where it is,
    // with error when the primary cannot be reached.
    bool Move(bool toStandby, ServerError& error);
    // The role and the settings on a new connection.
    bool Replay(PGconn* conn, ServerError& error) const;

    PgLink& link_;
    PgDeferredBegin& transaction_;
    const PgRole& role_;
    PgServers* servers_;
    const EngineLogin* login_;
    bool used_ = false;
    std::string isolation_;  // the last isolation level's command
    bool serializable_ = false;
    bool readOnly_ = false;
};

}  // namespace vordad
