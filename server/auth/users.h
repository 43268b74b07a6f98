// The users file: one "NAME:HASH" line per user, HASH made by libsodium's
// crypto_pwhash_str; blank lines and lines beginning with '#' are kept as
// they are. The file is read at every login, so changes need no restart.
#pragma once

#include <string>

namespace vordad {

// Letters, digits and "_-.@", 1 to 64 characters.
bool UserNameValid(const std::string& name);

bool HashPassword(const std::string& password, std::string& hash, std::string& error);

enum class UserCheck { Accepted, UnknownUser, WrongPassword, Unreadable };

UserCheck CheckUser(const std::string& usersFile, const std::string& name, const std::string& password,
                    std::string& error);

// Adds the user or replaces its hash; the file is rewritten whole (mode
// 0600) and renamed into place.
bool SetUser(const std::string& usersFile, const std::string& name, const std::string& hash, std::string& error);
// False with error when the user is not there.
bool RemoveUser(const std::string& usersFile, const std::string& name, std::string& error);

// Whether the file can be read now (it may be empty).
bool UsersFileReadable(const std::string& usersFile, std::string& error);

}  // namespace vordad
