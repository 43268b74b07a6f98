// The PostgreSQL role a session runs as, taken at the login for its user:
// from then on the client's texts that would change it are refused
// (pg_role_guard.h), and a new connection of the session takes it again.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "backends/sql_lexemes.h"
#include "errors/error_record.h"

namespace vordad {

// How PostgreSQL reads the connection's next text, by the settings libpq
// last heard it report (every reply carries their changes, those made by
// a role's or a database's defaults too).
struct PgReading {
    PlainStrings plain = PlainStrings::Standard;  // standard_conforming_strings
    // Empty, or why vordad cannot read a text as PostgreSQL will: a
    // client_encoding other than UTF8, where a character's second byte
    // may be a quote or a backslash, or a setting libpq has not reported.
    std::string unreadable;
};

class PgRole {
public:
    // SET ROLE with the name quoted as an identifier for conn; false when
    // libpq could not quote it (the connection's error says why).
    static bool SetRoleCommand(PGconn* conn, const std::string& role, std::string& sql);
    static PgReading Reading(const PGconn* conn);

    void Taken(const std::string& role) { name_ = role; }
    // Empty: vordad's own.
    const std::string& Name() const { return name_; }
    // False with the record when the session has a role and the text, as
    // it reaches PostgreSQL (markers numbered, bar-quoted names quoted)
    // and as reading says PostgreSQL reads it, would change it; or when
    // vordad cannot read the session's texts as PostgreSQL does.
    bool Guard(const std::string& text, const PgReading& reading, ServerError& error) const;

private:
    std::string name_;
};

}  // namespace vordad
