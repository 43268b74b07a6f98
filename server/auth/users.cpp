/*
 * Keeps the users file and checks passwords against it. Each operation reads the whole file into
 * lines through ReadLines; LineOf takes a user's line apart and LineFor puts one together, so
 * these two must agree on the format. Changes go back through WriteLines, which replaces the file
 * in one step, so a login reading meanwhile finds the old content or the new. The password checks
 * of all threads share one set of slots, which limits how many run at once.
 */
#include "auth/users.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace vordad {

namespace {

// Each verification takes the memory the hash asks for (64 MiB for the
// interactive limits); a few at a time keep a burst of logins from
// exhausting the host.
constexpr int kConcurrentVerifications = 4;

class VerificationSlots {
public:
    void Acquire() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested under the mutex, so a spurious wakeup or a slot taken by another
        // thread just means waiting on. With four checks running, a fifth caller blocks here until
        // one releases.
        free_.wait(lock, [&] { return inUse_ < kConcurrentVerifications; });
        ++inUse_;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        --inUse_;
        // One release frees one slot, so waking one waiter is enough.
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    int inUse_ = 0;
};

VerificationSlots& Slots() {
    static VerificationSlots slots;
    return slots;
}

// Each Acquire needs its Release, or a slot is lost for the life of the process; an early return
// added between them would break that.
bool Verify(const std::string& hash, const std::string& password) {
    Slots().Acquire();
    bool ok = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    Slots().Release();
    return ok;
}

// An unknown user costs what a known one does, so that the answer's time
// does not tell which names exist.
const std::string& DummyHash() {
    static std::string hash;
    static std::once_flag once;
    // Made once, at the first need, by HashPassword itself, so it carries the same cost limits as
    // the hashes stored for real users.
    std::call_once(once, [] {
        std::string error;
        HashPassword("no such user", hash, error);
    });
    return hash;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines, bool missingIsEmpty, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        // Only SetUser passes missingIsEmpty, so that adding the first user creates the file; for
        // the other callers a missing file is an error.
        if (missingIsEmpty && errno == ENOENT)
            return true;
        error = "cannot read the users file " + path + ": " + strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return true;
}

// The hash and role of the line when it names the user.
bool LineOf(const std::string& line, const std::string& name, std::string* hash, std::string* role = nullptr) {
    // The ':' must follow directly: "ann" does not match "anna:H", whose fourth character is 'a'.
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != ':')
        return false;
    std::string rest = line.substr(name.size() + 1);
    // Only the first ':' splits. "ann:H:clerk" gives hash "H" and role "clerk"; for "ann:H" find
    // returns npos, substr takes all of "H" and the role is empty.
    size_t colon = rest.find(':');
    if (hash)
        *hash = rest.substr(0, colon);
    if (role)
        *role = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    return true;
}

std::string LineFor(const std::string& name, const std::string& hash, const std::string& role) {
    return role.empty() ? name + ":" + hash : name + ":" + hash + ":" + role;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    // The temporary file lies beside the real one, because rename cannot cross file systems.
    // O_EXCL makes open fail rather than write into a file already there.
    std::string temporary = path + ".new." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + strerror(errno);
        return false;
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // A short write counts as a failure, and the data is synced before the rename so that the new
    // name does not point at content not yet on disk.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is closed even after a failed
    // write.
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write the users file " + path + ": " + strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool UserNameValid(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    // The cast matters: isalnum is undefined for a negative char, which bytes above 0x7f can be.
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && !strchr("_-.@", c))
            return false;
    return true;
}

bool RoleNameValid(const std::string& role) {
    if (role.empty() || role.size() > 63)
        return false;
    // Bytes above 0x7f pass, so UTF-8 names are allowed; the limit of 63 counts bytes, not
    // characters.
    for (char c : role)
        if (c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool HashPassword(const std::string& password, std::string& hash, std::string& error) {
    // Needed before other libsodium calls; repeated calls are harmless, returning 1 once it is
    // initialised.
    if (sodium_init() < 0) {
        error = "libsodium cannot be initialised";
        return false;
    }
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        error = "out of memory while hashing the password";
        return false;
    }
    // The string holds the random salt and the cost limits along with the hash, so Verify needs
    // nothing else, and hashing one password twice gives two different strings.
    hash = out;
    return true;
}

UserCheck CheckUser(const std::string& usersFile, const std::string& name, const std::string& password,
                    std::string& role, std::string& error) {
    role.clear();
    if (sodium_init() < 0) {
        error = "libsodium cannot be initialised";
        return UserCheck::Unreadable;
    }
    std::vector<std::string> lines;
    if (!ReadLines(usersFile, lines, false, error))
        return UserCheck::Unreadable;
    std::string hash, lineRole;
    // An invalid name is never searched for. Otherwise "ann:H" would match the line "ann:H:clerk"
    // and take "clerk" for the hash, and "#ann" could match a comment line.
    bool known = UserNameValid(name);
    if (known) {
        known = false;
        for (const std::string& line : lines)
            if (LineOf(line, name, &hash, &lineRole)) {
                known = true;
                break;
            }
    }
    if (!known) {
        Verify(DummyHash(), password);
        return UserCheck::UnknownUser;
    }
    // An empty role is the plain NAME:HASH case. "ann:H:a:b" gives the role "a:b", which is
    // refused for its ':'.
    if (!lineRole.empty() && !RoleNameValid(lineRole)) {
        // A role vordad would not have written: the user is not let in
        // with rights other than those meant for it.
        Verify(DummyHash(), password);
        error = "the role of user " + name + " in the users file is not a valid role name";
        return UserCheck::Unreadable;
    }
    if (!Verify(hash, password))
        return UserCheck::WrongPassword;
    // Set only once the password has matched; on every other outcome role stays empty.
    role = lineRole;
    return UserCheck::Accepted;
}

bool SetUser(const std::string& usersFile, const std::string& name, const std::string& hash, RoleChange change,
             const std::string& role, std::string& error) {
    std::vector<std::string> lines;
    if (!ReadLines(usersFile, lines, true, error))
        return false;
    bool replaced = false;
    for (std::string& line : lines) {
        std::string kept;
        // Every line of the user is rewritten, not just the first, so no duplicate keeps an old
        // hash.
        if (LineOf(line, name, nullptr, &kept)) {
            line = LineFor(name, hash, change == RoleChange::Keep ? kept : change == RoleChange::Set ? role : "");
            replaced = true;
        }
    }
    if (!replaced)
        lines.push_back(LineFor(name, hash, change == RoleChange::Set ? role : ""));
    return WriteLines(usersFile, lines, error);
}

bool RemoveUser(const std::string& usersFile, const std::string& name, std::string& error) {
    std::vector<std::string> lines, kept;
    if (!ReadLines(usersFile, lines, false, error))
        return false;
    for (const std::string& line : lines)
        if (!LineOf(line, name, nullptr))
            kept.push_back(line);
    // Equal sizes mean no line matched; the file is then left unwritten.
    if (kept.size() == lines.size()) {
        error = "no user " + name + " in " + usersFile;
        return false;
    }
    return WriteLines(usersFile, kept, error);
}

bool UsersFileReadable(const std::string& usersFile, std::string& error) {
    std::vector<std::string> lines;
    // Reads as CheckUser does, so a missing file fails, but the lines are dropped without checking
    // their form.
    return ReadLines(usersFile, lines, false, error);
}

}  // namespace vordad
