// The users file: one "NAME:HASH" or "NAME:HASH:ROLE" line per user, HASH
// made by libsodium's crypto_pwhash_str (it holds no ':'), ROLE the
// PostgreSQL role the user's sessions take; blank lines and lines beginning
// with '#' are kept as they are. The file is read at every login, so
// changes need no restart. A line with a role fails the password check of
// a vordad that knows no roles, rather than admitting the user with
// vordad's own.
#pragma once

#include <string>

namespace vordad {

// Letters, digits and "_-.@", 1 to 64 characters.
bool UserNameValid(const std::string& name);

// 1 to 63 bytes (PostgreSQL's longest name), no ':' and no control
// character; it is quoted as an identifier wherever it is used.
bool RoleNameValid(const std::string& role);

bool HashPassword(const std::string& password, std::string& hash, std::string& error);

enum class UserCheck { Accepted, UnknownUser, WrongPassword, Unreadable };

// role: the user's role when Accepted, empty when it has none.
UserCheck CheckUser(const std::string& usersFile, const std::string& name, const std::string& password,
                    std::string& role, std::string& error);

// How SetUser treats the role of a user already there.
enum class RoleChange { Keep, Set, Clear };

// Adds the user or replaces its hash (and its role as change says; a new
// user has the role only with Set); the file is rewritten whole (mode
// 0600) and renamed into place.
bool SetUser(const std::string& usersFile, const std::string& name, const std::string& hash, RoleChange change,
             const std::string& role, std::string& error);
// False with error when the user is not there.
bool RemoveUser(const std::string& usersFile, const std::string& name, std::string& error);

// Whether the file can be read now (it may be empty).
bool UsersFileReadable(const std::string& usersFile, std::string& error);

}  // namespace vordad
