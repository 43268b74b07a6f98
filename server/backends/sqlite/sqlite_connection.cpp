#include "backends/sqlite/sqlite_connection.h"

#include "backends/sqlite/sqlite_errors.h"
#include "backends/sqlite/sqlite_statement.h"

namespace vordad {

std::unique_ptr<BackendStatement> SqliteConnection::Prepare(const std::string& sql, ServerError& error) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = VORDAD_SQLITE_ERROR(db_, rc);
        return nullptr;
    }
    if (!stmt) {
        error = VORDAD_ERROR("37000", 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    if (HoldsAnotherStatement(tail, sql.data() + sql.size())) {
        sqlite3_finalize(stmt);
        error = VORDAD_ERROR("37000", 0, "the statement text holds more than one SQL statement");
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(db_, stmt, sql);
}

bool SqliteConnection::HoldsAnotherStatement(const char* tail, const char* end) {
    if (!tail || tail >= end)
        return false;
    sqlite3_stmt* next = nullptr;
    int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &next, nullptr);
    sqlite3_finalize(next);
    return rc != SQLITE_OK || next != nullptr;
}

bool SqliteConnection::Run(const char* sql, ServerError& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = SqliteError(rc, message, __FILE_NAME__, __LINE__);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// SQLite runs every transaction serializable (one writer at a time, and
// in WAL mode each reader on its own snapshot). The weaker levels are
// served by that stronger one, as the standard allows; versioning (16)
// and values ODBC does not define are refused.
bool SqliteConnection::SetIsolation(int32_t level, ServerError& error) {
    switch (level) {
    case 1:  // SQL_TXN_READ_UNCOMMITTED
    case 2:  // SQL_TXN_READ_COMMITTED
    case 4:  // SQL_TXN_REPEATABLE_READ
    case 8:  // SQL_TXN_SERIALIZABLE
        return true;
    case 16:  // SQL_TXN_VERSIONING
        error = VORDAD_ERROR("S1C00", 0, "the versioning isolation level is not served; SQLite is serializable");
        return false;
    }
    error = VORDAD_ERRORF("S1009", 0, "%d is not an isolation level", static_cast<int>(level));
    return false;
}

}  // namespace vordad
