#include "backends/postgres/pg_role.h"

#include "backends/postgres/pg_role_guard.h"

namespace vordad {

bool PgRole::SetRoleCommand(PGconn* conn, const std::string& role, std::string& sql) {
    char* quoted = PQescapeIdentifier(conn, role.data(), role.size());
    if (!quoted)
        return false;
    sql = std::string("SET ROLE ") + quoted;
    PQfreemem(quoted);
    return true;
}

bool PgRole::Guard(const std::string& text, ServerError& error) const {
    if (name_.empty() || !ChangesRole(text))
        return true;
    error = VORDAD_ERROR(States::kSyntaxError, 0,
                         "access violation: this session's PostgreSQL role is set by vordad for its user and "
                         "cannot be changed (SET ROLE, RESET ROLE, SET SESSION AUTHORIZATION, DISCARD ALL and "
                         "set_config are refused)");
    return false;
}

}  // namespace vordad
