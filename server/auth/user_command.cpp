/*
 * Runs the command that adds, changes or removes one user. RunUserCommand parses the arguments and
 * checks them all before any password is asked for or the users file is touched, then hands the
 * file work to RemoveUser or SetUser. For an add, ReadPassword supplies the password, through
 * AskHidden on a terminal, and only its hash reaches the file. The exit status is 2 for a usage
 * error, 1 when the work fails and 0 on success or after the help text.
 */
#include "auth/user_command.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "auth/users.h"

namespace vordad {

namespace {

const char kUsage[] =
    "Usage: vordad user add NAME --users FILE [--role ROLE | --no-role]\n"
    "                                             add NAME or change its password\n"
    "       vordad user remove NAME --users FILE  remove NAME\n"
    "The password is read from the terminal without echo, or as one line\n"
    "from standard input when that is not a terminal.\n"
    "--role ROLE: on PostgreSQL, NAME's sessions run as ROLE (SET ROLE), a role\n"
    "vordad's own PostgreSQL role is a member of; --no-role drops it. Without\n"
    "either, a user already there keeps its role. On SQLite a role is ignored.\n";

int Usage(const char* problem) {
    fprintf(stderr, "vordad: %s\n%s", problem, kUsage);
    return 2;
}

// A last line without a newline still counts; false means nothing was left to read. An empty line
// succeeds here, and RunUserCommand refuses the empty password.
bool ReadLine(std::string& line) {
    if (!std::getline(std::cin, line))
        return false;
    // Input with CRLF line ends leaves the '\r' behind: "secret\r" becomes "secret", so the stray
    // byte is not hashed as part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// Asks on the terminal with echo off; the terminal is restored whatever
// happens.
bool AskHidden(const char* prompt, std::string& password) {
    fputs(prompt, stderr);
    fflush(stderr);
    struct termios saved;
    bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        struct termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also discards what was typed before echo went off, so earlier keystrokes do
        // not end up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    bool ok = ReadLine(password);
    if (restore)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter is not echoed either, so the prompt's line is ended here.
    fputs("\n", stderr);
    return ok;
}

// Piped input is read once, since a script cannot mistype; on a terminal the two entries must
// agree.
bool ReadPassword(const std::string& name, std::string& password) {
    if (!isatty(STDIN_FILENO))
        return ReadLine(password);
    std::string again;
    if (!AskHidden(("Password for " + name + ": ").c_str(), password) || !AskHidden("Again: ", again))
        return false;
    if (password != again) {
        fprintf(stderr, "vordad: the passwords differ\n");
        return false;
    }
    return true;
}

}  // namespace

int RunUserCommand(int argc, char** argv) {
    std::string action, name, usersFile, role;
    RoleChange change = RoleChange::Keep;
    // Starts after the program name and "user". Options may stand anywhere; the first two other
    // words are the action and the name.
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--users") == 0) {
            if (i + 1 >= argc)
                return Usage("option --users needs a value");
            usersFile = argv[++i];
        } else if (strcmp(argv[i], "--role") == 0) {
            if (i + 1 >= argc)
                return Usage("option --role needs a value");
            role = argv[++i];
            change = RoleChange::Set;
        } else if (strcmp(argv[i], "--no-role") == 0) {
            // The later of --role and --no-role wins: after "--role clerk --no-role" role still
            // holds "clerk", but SetUser ignores it under Clear.
            change = RoleChange::Clear;
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        } else if (action.empty()) {
            action = argv[i];
        } else if (name.empty()) {
            name = argv[i];
        } else {
            return Usage("too many arguments");
        }
    }
    if (action != "add" && action != "remove")
        return Usage("the user command is add or remove");
    if (usersFile.empty())
        return Usage("--users FILE is required");
    if (!UserNameValid(name))
        return Usage("a user name has 1 to 64 letters, digits or the characters _ - . @");
    if (change == RoleChange::Set && !RoleNameValid(role))
        return Usage("a role name has 1 to 63 bytes, without ':' or control characters");
    if (change != RoleChange::Keep && action != "add")
        return Usage("--role and --no-role go with add");

    std::string error;
    if (action == "remove") {
        if (!RemoveUser(usersFile, name, error)) {
            fprintf(stderr, "vordad: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::string password, hash;
    if (!ReadPassword(name, password)) {
        fprintf(stderr, "vordad: no password read\n");
        return 1;
    }
    if (password.empty()) {
        fprintf(stderr, "vordad: the password is empty\n");
        return 1;
    }
    // When hashing fails, SetUser is not reached and the file stays as it was; error comes from
    // whichever step failed.
    bool ok = HashPassword(password, hash, error) && SetUser(usersFile, name, hash, change, role, error);
    // The password leaves memory as soon as it is hashed.
    std::fill(password.begin(), password.end(), '\0');
    if (!ok) {
        fprintf(stderr, "vordad: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vordad
