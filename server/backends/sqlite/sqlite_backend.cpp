#include "backends/sqlite/sqlite_backend.h"

#include "backends/init_script.h"
#include "backends/sqlite/sqlite_connection.h"
#include "backends/sqlite/sqlite_errors.h"

namespace vordad {

namespace {

bool Open(const SqliteSettings& settings, sqlite3*& db, ServerError& error) {
    db = nullptr;
    int rc = sqlite3_open_v2(settings.path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | (settings.create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        error = VORDAD_SQLITE_ERROR(db, rc);
        error.SetState(States::kUnableToConnect);
        sqlite3_close_v2(db);
        db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, settings.busyTimeoutMs);
    char* message = nullptr;
    // In WAL mode NORMAL syncs at checkpoints only: a commit cannot be torn,
    // though the last ones may be lost if the machine (not vordad) fails.
    // Each session has its own page cache, which fills up to its size with
    // whatever the session reads: 1 MiB bounds a session's memory to about
    // what a small result costs, while the kernel caches the file itself.
    rc = sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -1024", nullptr,
                      nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        error = VORDAD_SQLITE_ERROR(db, rc);
        sqlite3_close_v2(db);
        db = nullptr;
        return false;
    }
    return true;
}

bool Exec(sqlite3* db, const std::string& sql, ServerError& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = SqliteError(rc, message, __FILE_NAME__, __LINE__);
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool HasTables(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    bool any = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' LIMIT 1", -1, &stmt, nullptr) ==
        SQLITE_OK)
        any = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return any;
}

}  // namespace

bool SqliteBackend::Initialise(ServerError& error) {
    // SQLite's count of its own memory takes a process-wide mutex at every
    // allocation, shared by all sessions; nothing here reads the count. It
    // can only be turned off before SQLite starts: later calls change nothing.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3* db = nullptr;
    if (!Open(settings_, db, error))
        return false;
    bool ok = Exec(db, "PRAGMA journal_mode = WAL", error);
    if (ok && !settings_.initScript.empty() && !HasTables(db)) {
        std::string script;
        ok = ReadInitScript(settings_.initScript, script, error) && Exec(db, script, error);
    }
    sqlite3_close_v2(db);
    return ok;
}

std::unique_ptr<BackendConnection> SqliteBackend::Connect(ServerError& error) {
    sqlite3* db = nullptr;
    if (!Open(settings_, db, error))
        return nullptr;
    return std::make_unique<SqliteConnection>(db, settings_.valueLimit);
}

std::string SqliteBackend::Version() const { return std::string("vordad 0.1 (SQLite ") + sqlite3_libversion() + ")"; }

}  // namespace vordad
