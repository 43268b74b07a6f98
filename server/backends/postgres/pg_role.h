// The PostgreSQL role a session runs as, taken at the login for its user:
// from then on the client's texts that would change it are refused
// (pg_role_guard.h), and a new connection of the session takes it again.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "errors/error_record.h"

namespace vordad {

class PgRole {
public:
    // SET ROLE with the name quoted as an identifier for conn; false when
    // libpq could not quote it (the connection's error says why).
    static bool SetRoleCommand(PGconn* conn, const std::string& role, std::string& sql);

    void Taken(const std::string& role) { name_ = role; }
    // Empty: vordad's own.
    const std::string& Name() const { return name_; }
    // False with the record when the session has a role and the text
    // would change it.
    bool Guard(const std::string& text, ServerError& error) const;

private:
    std::string name_;
};

}  // namespace vordad
