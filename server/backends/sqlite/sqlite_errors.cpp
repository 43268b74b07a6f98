#include "backends/sqlite/sqlite_errors.h"

#include <cstring>

namespace vordad {

namespace {

// Failures of the statement itself arrive as SQLITE_ERROR; the message
// tells them apart. Checked in order, first match wins.
struct MessageRule {
    const char* fragment;
    const char* state;
};

const MessageRule kErrorMessages[] = {
    {"no such table", "S0002"},
    {"no such view", "S0002"},
    {"no such column", "S0022"},
    {"no such index", "S0012"},
    {"already exists", "S0001"},
    {"syntax error", "37000"},
    {"incomplete input", "37000"},
    {"unrecognized token", "37000"},
};

bool IndexExists(const char* message) {
    return strncmp(message, "index ", 6) == 0 && strstr(message, "already exists") != nullptr;
}

}  // namespace

const char* SqliteState(int rc, const char* message) {
    if (!message)
        message = "";
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return "00000";
    case SQLITE_ERROR:
        if (IndexExists(message))
            return "S0011";
        for (const MessageRule& rule : kErrorMessages) {
            if (strstr(message, rule.fragment))
                return rule.state;
        }
        // Other statement errors (unknown functions, wrong argument counts,
        // misuse of aggregates) are faults of the SQL text.
        return "37000";
    case SQLITE_CONSTRAINT:
        return "23000";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "S1T00";
    case SQLITE_NOMEM:
        return "S1001";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "37000";
    case SQLITE_MISMATCH:
        return "22005";
    case SQLITE_TOOBIG:
        return "22001";
    case SQLITE_RANGE:
        return "07001";
    case SQLITE_INTERRUPT:
        return "S1008";
    case SQLITE_CANTOPEN:
        return "08001";
    case SQLITE_ABORT:
        return "40001";
    }
    return "S1000";
}

ServerError SqliteError(int rc, const char* message, const char* file, int line) {
    if (!message || !*message)
        message = sqlite3_errstr(rc);
    return MakeError(SqliteState(rc, message), rc, message, file, line);
}

ServerError SqliteError(sqlite3* db, int rc, const char* file, int line) {
    return SqliteError(rc, db ? sqlite3_errmsg(db) : nullptr, file, line);
}

}  // namespace vordad
