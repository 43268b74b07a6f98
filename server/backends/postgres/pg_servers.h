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

#include "errors/error_record.h"
#include "server_log.h"

namespace vordad {

class PgServers {
public:
    // standby empty: read-only sessions stay on the primary. log may be
    // null (no line is written then).
    PgServers(std::string primary, std::string standby, bool allowSuperuser, ServerLog* log)
        : primary_(std::move(primary)), standby_(std::move(standby)), allowSuperuser_(allowSuperuser), log_(log) {}

    // A connection set up for a session; null with error.
    PGconn* OpenPrimary(ServerError& error) const { return Open(primary_, error); }
    // Null when there is no standby or none answers; the first failure
    // after an answer (or at start-up) is logged, the rest are not. After a
    // failure the standby is not asked again for kStandbyRetry, so that a
    // host that does not answer at all delays one session, not each.
    PGconn* OpenStandby();
    static constexpr std::chrono::seconds kStandbyRetry{10};
    // A standby answered but refused a session's settings (its role, say):
    // the session stays on the primary. Logged the first time only.
    void StandbyRefused(const ServerError& error);
    bool HasStandby() const { return !standby_.empty(); }
    const std::string& Primary() const { return primary_; }

    // Each connection's session settings, fixed texts: the value forms
    // depend on them.
    static const char kSessionSetup[];

private:
    PGconn* Open(const std::string& conninfo, ServerError& error) const;

    std::string primary_, standby_;
    bool allowSuperuser_;
    ServerLog* log_;
    std::atomic<bool> standbyDown_{false};
    std::atomic<bool> refusalLogged_{false};
    std::atomic<int64_t> retryAt_{0};  // steady clock, nanoseconds
};

}  // namespace vordad
