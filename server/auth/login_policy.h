// Who may log in: users of the users file with their password, and, in
// trust mode, anyone connecting from a loopback address (for the demo and
// the tests). Trust mode never admits a peer from elsewhere. On PostgreSQL
// by default vordad checks nothing itself: the database engine checks
// each login (Backend::ChecksLogins).
#pragma once

#include <string>

namespace vordad {

struct ServerOptions;

class LoginPolicy {
public:
    LoginPolicy(std::string usersFile, bool trustLoopback, bool engineChecks = false)
        : usersFile_(std::move(usersFile)), trustLoopback_(trustLoopback), engineChecks_(engineChecks) {}

    // Settles trust mode for the listen address, before anything is
    // bound; false (and why) when the server must not start: a non-loopback
    // address without a users file and without --trust-loopback, or a
    // users file that cannot be read.
    static bool FromOptions(const ServerOptions& options, LoginPolicy& policy, std::string& message);

    // The database engine checks each login; vordad admits none itself.
    static LoginPolicy ByEngine() { return LoginPolicy(std::string(), false, true); }
    bool EngineChecks() const { return engineChecks_; }

    enum class Outcome {
        Accepted,
        Trusted,
        UnknownUser,
        WrongPassword,
        NotAllowed,
        Unreadable,
        EngineChecked,
        EngineRefused
    };
    // role: the PostgreSQL role of an Accepted user, empty when it has
    // none (and for a trusted client). EngineChecked when the engine
    // checks logins: the connection decides.
    Outcome Check(const std::string& user, const std::string& password, bool fromLoopback, std::string& role,
                  std::string& detail) const;

    bool TrustsLoopback() const { return trustLoopback_; }
    const std::string& UsersFile() const { return usersFile_; }

private:
    std::string usersFile_;
    bool trustLoopback_;
    bool engineChecks_;
};

bool IsLoopbackAddress(const std::string& dotted);
// The IPv4 address a host name or dotted address stands for; false when
// it resolves to none.
bool ResolveIPv4(const std::string& host, std::string& dotted);
const char* OutcomeText(LoginPolicy::Outcome outcome);

}  // namespace vordad
