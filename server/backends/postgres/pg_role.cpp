/*
 * Builds the command that takes a session's role and refuses client texts that would change it.
 * Reading turns the settings libpq holds into a PgReading, and Guard uses that to judge a text the
 * way the server will read it.
 */
#include "backends/postgres/pg_role.h"

#include <cstring>

#include "backends/postgres/pg_placeholders.h"
#include "backends/postgres/pg_role_guard.h"

namespace vordad {

// PQescapeIdentifier adds the surrounding quotes and doubles inner ones, so the role a"b gives SET
// ROLE "a""b". On false sql is left as it was.
bool PgRole::SetRoleCommand(PGconn* conn, const std::string& role, std::string& sql) {
    char* quoted = PQescapeIdentifier(conn, role.data(), role.size());
    if (!quoted)
        return false;
    sql = std::string("SET ROLE ") + quoted;
    PQfreemem(quoted);
    return true;
}

PgReading PgRole::Reading(const PGconn* conn) {
    PgReading reading;
    // Both values come from what libpq has stored, without a round trip; either may be null.
    const char* encoding = PQparameterStatus(conn, "client_encoding");
    const char* strings = PQparameterStatus(conn, "standard_conforming_strings");
    if (!encoding || strcmp(encoding, "UTF8") != 0)
        reading.unreadable = std::string("the session's client_encoding is ") + (encoding ? encoding : "not known") +
                             " rather than UTF8";
    else if (strings && strcmp(strings, "off") == 0)
        reading.plain = PlainStrings::Backslash;
    else if (!strings || strcmp(strings, "on") != 0)
        reading.unreadable = "the session's standard_conforming_strings is not known";
    return reading;
}

bool PgRole::Guard(const std::string& text, const PgReading& reading, ServerError& error) const {
    if (name_.empty())
        return true;
    // Comes before the text is examined, since a verdict on a text read differently from the
    // server would mean nothing.
    if (!reading.unreadable.empty()) {
        error = VORDAD_ERROR(States::kSyntaxError, 0,
                             "access violation: this session's PostgreSQL role is set by vordad for its user, and "
                             "no text is taken while " +
                                 reading.unreadable + " (vordad could not read the text as PostgreSQL does)");
        return false;
    }
    // Checks the translated text, because bar names become quoted names only there.
    if (!ChangesRole(TranslatePlaceholders(text).sql, reading.plain))
        return true;
    error = VORDAD_ERROR(States::kSyntaxError, 0,
                         "access violation: this session's PostgreSQL role is set by vordad for its user and "
                         "cannot be changed (SET ROLE, RESET ROLE, SET SESSION AUTHORIZATION, DISCARD ALL, RESET "
                         "ALL, set_config, an UPDATE of pg_settings, and SET or RESET of "
                         "standard_conforming_strings or client_encoding are refused)");
    return false;
}

}  // namespace vordad
