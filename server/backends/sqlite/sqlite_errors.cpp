#include "backends/sqlite/sqlite_errors.h"

#include <cstring>

namespace vordad {

namespace {

// Failures of the statement itself arrive as SQLITE_ERROR; the message
// tells them apart. Checked in order, first match wins.
struct MessageRule {
    const char* fragment;
    ServerState state;
};

// clang-format off
const MessageRule kErrorMessages[] = {
    {"no such table", States::kTableNotFound},
    {"no such view", States::kTableNotFound},
    {"no such column", States::kColumnNotFound},
    {"no such index", States::kIndexNotFound},
    {"already exists", States::kTableExists},
    {"syntax error", States::kSyntaxError},
    {"incomplete input", States::kSyntaxError},
    {"unrecognized token", States::kSyntaxError},
};
// clang-format on

bool IndexExists(const char* message) {
    // The prefix is what tells "index a already exists" from "table a already exists"; 6 counts
    // the word and its blank.
    return strncmp(message, "index ", 6) == 0 && strstr(message, "already exists") != nullptr;
}

}  // namespace

ServerState SqliteState(int rc, const char* message) {
    if (!message)
        message = "";
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return States::kSuccess;
    case SQLITE_ERROR:
        if (IndexExists(message))
            return States::kIndexExists;
        for (const MessageRule& rule : kErrorMessages) {
            if (strstr(message, rule.fragment))
                return rule.state;
        }
        // Other statement errors (unknown functions, wrong argument counts,
        // misuse of aggregates) are faults of the SQL text.
        return States::kSyntaxError;
    case SQLITE_CONSTRAINT: return States::kIntegrityViolation;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return States::kTimeoutExpired;
    case SQLITE_NOMEM: return States::kMemoryAllocationFailure;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return States::kSyntaxError;
    case SQLITE_MISMATCH: return States::kErrorInAssignment;
    // The session's length limit: no value a reply could carry, not a cut one.
    case SQLITE_TOOBIG: return States::kGeneralError;
    case SQLITE_RANGE: return States::kWrongNumberOfParameters;
    case SQLITE_INTERRUPT: return States::kOperationCanceled;
    case SQLITE_CANTOPEN: return States::kUnableToConnect;
    case SQLITE_ABORT: return States::kSerializationFailure;
    }
    return States::kGeneralError;
}

ServerError SqliteError(int rc, const char* message, const char* file, int line) {
    // Replaced before the state is chosen, so the state and the record rest on the same text.
    if (!message || !*message)
        message = sqlite3_errstr(rc);
    return MakeError(SqliteState(rc, message), rc, message, file, line);
}

ServerError SqliteError(sqlite3* db, int rc, const char* file, int line) {
    if (db && (rc & 0xff) == SQLITE_TOOBIG)
        return MakeErrorF(SqliteState(rc, nullptr), rc, file, line,
                          "%s: a value would be larger than the %d bytes a reply may hold (vordad's --max-frame)",
                          sqlite3_errmsg(db), sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1));
    return SqliteError(rc, db ? sqlite3_errmsg(db) : nullptr, file, line);
}

}  // namespace vordad
