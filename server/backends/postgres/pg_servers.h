// Where a session's PostgreSQL connection goes: the primary (the --postgres
// string, which may list several hosts for libpq to choose among) or, for a
// read-only session, a standby (--postgres-standby), falling back to the
// primary while no standby answers.
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "backends/backend.h"
#include "errors/error_record.h"
#include "server_log.h"

namespace vordad {

class PgServers {
public:
    // standby empty: read-only sessions stay on the primary. log may be
    // null (no line is written then).
    PgServers(std::string primary, std::string standby, bool allowSuperuser, ServerLog* log)
        : primary_(std::move(primary)), standby_(std::move(standby)), allowSuperuser_(allowSuperuser), log_(log) {}

    // A connection set up for a session: as login (null: as the string's
    // own role); null with error, in the state States::kInvalidAuthorization
    // when PostgreSQL refused the login (see Open).
    PGconn* OpenPrimary(const EngineLogin* login, ServerError& error) const { return Open(primary_, login, error); }
    // Null when there is no standby or none answers; the first failure
    // after an answer (or at start-up) is logged, the rest are not. After a
    // failure the standby is not asked again for kStandbyRetry, so that a
    // host that does not answer at all delays one session, not each. A
    // login the standby refuses is no failure of the standby: that
    // session stays on the primary.
    PGconn* OpenStandby(const EngineLogin* login);
    static constexpr std::chrono::seconds kStandbyRetry{10};
    // A standby answered but refused a session's settings (its role, say):
    // the session stays on the primary. Logged the first time only.
    void StandbyRefused(const ServerError& error);
    bool HasStandby() const { return !standby_.empty(); }
    const std::string& Primary() const { return primary_; }

    // Each connection's session settings, fixed texts: the value forms
    // depend on them. The same text then counts the roles of
    // kServerPowers the connection's role is a member of.
    static const char kSessionSetup[];
    // The roles that let their members run programs or read and write
    // files as PostgreSQL's own user: a superuser's powers in part.
    static const char* const kServerPowers[3];

private:
    // A login's connection must have been checked by its password: a
    // login PostgreSQL admits without one (trust, peer, ident, a
    // certificate) would be vordad's own identity admitted under the
    // client's name. Its user and password come after the string, so that
    // the string cannot name them; a refusal of the login is told from a
    // server that does not answer by asking the server whether it is up.
    PGconn* Open(const std::string& conninfo, const EngineLogin* login, ServerError& error) const;
    // False with error when the connection's role has a superuser's powers
    // and those are not allowed; the setup then runs.
    bool SetUp(PGconn* conn, ServerError& error) const;

    std::string primary_, standby_;
    bool allowSuperuser_;
    ServerLog* log_;
    std::atomic<bool> standbyDown_{false};
    std::atomic<bool> refusalLogged_{false};
    std::atomic<int64_t> retryAt_{0};  // steady clock, nanoseconds
};

}  // namespace vordad
