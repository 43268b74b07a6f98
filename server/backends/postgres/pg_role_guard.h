// A session that runs as its user's role must not leave it: PostgreSQL
// lets any session go back to its login role (RESET ROLE, DISCARD ALL,
// SET SESSION AUTHORIZATION DEFAULT) and from there to any role that one
// is a member of, which is every vordad user's. The texts of such a
// client that would change the role are refused before they reach the
// server, read as PostgreSQL reads them: its names ($ inside them, U&
// escapes decoded), literals and comments, and plain strings by the
// session's standard_conforming_strings. Code that runs on the server (a
// function's body, a DO block) is beyond what a text can show: see
// docs/server.md for the grants that close that.
#pragma once

#include <string>

#include "backends/sql_lexemes.h"

namespace vordad {

// True when the client's text may change the session's role, or how
// PostgreSQL reads the session's next texts: in any of its statements,
// SET or RESET of role, session authorization, standard_conforming_strings
// or client_encoding (any spelling of the name, quoted or not, SET NAMES
// too), RESET ALL, DISCARD ALL, an UPDATE of pg_settings, set_config or
// a function that runs SQL from a string (query_to_xml and its kin,
// ts_stat, ts_rewrite) named anywhere outside literals and comments, or a
// U& name that cannot be decoded exactly. plain: how the session reads '...' now.
bool ChangesRole(const std::string& sql, PlainStrings plain = PlainStrings::Standard);

}  // namespace vordad
