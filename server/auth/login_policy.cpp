/*
 * Decides who checks a login and with what result. FromOptions turns the server's options into a
 * policy, or into a message saying why the server cannot start with them; Check then applies that
 * policy to one login at a time. The policy rests on three things: whether the engine checks
 * passwords itself, whether loopback clients are let in without one, and which users file applies.
 */
#include "auth/login_policy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include "options.h"
#include "auth/users.h"

namespace vordad {

// Takes numeric addresses only: inet_pton does not resolve names, so "localhost" gives false. The
// whole block whose first byte is 127 counts, and a is read only after a successful parse.
bool IsLoopbackAddress(const std::string& dotted) {
    struct in_addr a;
    return inet_pton(AF_INET, dotted.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Gives the first IPv4 address found and leaves dotted untouched on failure.
bool ResolveIPv4(const std::string& host, std::string& dotted) {
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    dotted = text;
    return true;
}

bool LoginPolicy::FromOptions(const ServerOptions& options, LoginPolicy& policy, std::string& message) {
    // Here the users file and the loopback option are not looked at, as the engine decides on its
    // own.
    if (!options.postgres.empty() && !options.vordadLogins) {
        policy = ByEngine();
        return true;
    }
    bool trust = options.trustLoopback;
    if (options.users.empty()) {
        std::string address;
        if (!ResolveIPv4(options.listen, address)) {
            message = "cannot resolve the listen address " + options.listen;
            return false;
        }
        if (!trust && !IsLoopbackAddress(address)) {
            message = "listening on " + address +
                      " needs --users FILE (or --trust-loopback to serve only loopback clients, without passwords)";
            return false;
        }
        // Without a users file, trust is the only way in: left false, Check would answer
        // NotAllowed to everyone.
        trust = true;
    } else if (!UsersFileReadable(options.users, message)) {
        return false;
    }
    policy = LoginPolicy(options.users, trust);
    return true;
}

// The order of the tests is the precedence: a trusted loopback client is accepted before the users
// file is opened, so its password is not compared even when a file is set.
LoginPolicy::Outcome LoginPolicy::Check(const std::string& user, const std::string& password, bool fromLoopback,
                                        std::string& role, std::string& detail) const {
    role.clear();
    if (engineChecks_)
        return Outcome::EngineChecked;
    if (trustLoopback_ && fromLoopback)
        return Outcome::Trusted;
    if (usersFile_.empty())
        return Outcome::NotAllowed;
    switch (CheckUser(usersFile_, user, password, role, detail)) {
    case UserCheck::Accepted: return Outcome::Accepted;
    case UserCheck::UnknownUser: return Outcome::UnknownUser;
    case UserCheck::WrongPassword: return Outcome::WrongPassword;
    case UserCheck::Unreadable: break;
    }
    // Reached for Unreadable, and for a result that no case names, so an unclear check does not
    // let the user in.
    return Outcome::Unreadable;
}

const char* OutcomeText(LoginPolicy::Outcome outcome) {
    switch (outcome) {
    case LoginPolicy::Outcome::Accepted: return "password checked";
    case LoginPolicy::Outcome::Trusted: return "trusted loopback client";
    case LoginPolicy::Outcome::UnknownUser: return "unknown user";
    case LoginPolicy::Outcome::WrongPassword: return "wrong password";
    case LoginPolicy::Outcome::NotAllowed: return "only loopback clients are served without a users file";
    case LoginPolicy::Outcome::Unreadable: return "the users file cannot be read";
    case LoginPolicy::Outcome::EngineChecked: return "password checked by PostgreSQL";
    case LoginPolicy::Outcome::EngineRefused: return "PostgreSQL refused it";
    }
    return "?";
}

}  // namespace vordad
