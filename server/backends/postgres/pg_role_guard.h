// A session that runs as its user's role must not leave it: PostgreSQL
// lets any session go back to its login role (RESET ROLE, DISCARD ALL,
// SET SESSION AUTHORIZATION DEFAULT) and from there to any role that one
// is a member of, which is every vordad user's. The texts of such a
// client that would change the role are refused before they reach the
// server. Code that runs on the server (a function's body, a DO block)
// is beyond what a text can show: see docs/server.md for the grants that
// close that.
#pragma once

#include <string>

namespace vordad {

// True when the client's text may change the session's role: SET or
// RESET of role or session authorization (any spelling of the name,
// quoted or not), DISCARD ALL, or set_config named anywhere outside
// literals and comments.
bool ChangesRole(const std::string& sql);

}  // namespace vordad
