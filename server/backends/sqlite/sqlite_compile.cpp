#include "backends/sqlite/sqlite_compile.h"

#include "backends/sqlite/sqlite_errors.h"

namespace vordad {

namespace {

// Anything but blanks, comments and semicolons after the first statement.
bool HoldsAnotherStatement(sqlite3* db, const char* tail, const char* end) {
    if (!tail || tail >= end)
        return false;
    sqlite3_stmt* next = nullptr;
    int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, nullptr);
    sqlite3_finalize(next);
    return rc != SQLITE_OK || next != nullptr;
}

}  // namespace

sqlite3_stmt* CompileStatement(sqlite3* db, const std::string& sql, ServerError& error) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = VORDAD_SQLITE_ERROR(db, rc);
        return nullptr;
    }
    if (!stmt) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    if (HoldsAnotherStatement(db, tail, sql.data() + sql.size())) {
        sqlite3_finalize(stmt);
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds more than one SQL statement");
        return nullptr;
    }
    return stmt;
}

}  // namespace vordad
