#include "backends/sqlite/sqlite_connection.h"

#include <new>
#include <utility>

#include "backends/sqlite/sqlite_compile.h"
#include "backends/sqlite/sqlite_errors.h"
#include "backends/sqlite/sqlite_statement.h"

namespace vordad {

SqliteConnection::~SqliteConnection() {
    cache_.Clear();
    sqlite3_close_v2(db_);
}

// A statement described before it runs must match the schema now: a kept
// one is used only when the schema has not changed since it was known to
// match, else the text is compiled again.
std::unique_ptr<BackendStatement> SqliteConnection::Prepare(const std::string& sql, ServerError& error) {
    SqliteStatementCache::Compiled compiled = cache_.Take(sql);
    uint64_t schema = cache_.Schema();
    if (compiled.stmt && (schema == SqliteStatementCache::kUnknownSchema || compiled.schema != schema)) {
        // The new statement starts its count of re-prepares afresh: its
        // columns are described anew, not taken from the old one's.
        sqlite3_finalize(compiled.stmt);
        compiled = SqliteStatementCache::Compiled();
    }
    if (!compiled.stmt) {
        compiled.stmt = Compile(sql, error);
        if (!compiled.stmt)
            return nullptr;
        compiled.schema = schema;
    }
    return Hand(std::move(compiled), sql, error);
}

// A statement run at once is described after its first step, and SQLite
// compiles a kept statement again in that step when the schema changed.
std::unique_ptr<BackendStatement> SqliteConnection::PrepareToRun(const std::string& sql, ServerError& error) {
    SqliteStatementCache::Compiled compiled = cache_.Take(sql);
    if (!compiled.stmt) {
        compiled.stmt = Compile(sql, error);
        if (!compiled.stmt)
            return nullptr;
    }
    return Hand(std::move(compiled), sql, error);
}

std::unique_ptr<BackendStatement> SqliteConnection::Hand(SqliteStatementCache::Compiled&& compiled,
                                                         const std::string& sql, ServerError& error) {
    try {
        return std::make_unique<SqliteStatement>(db_, cache_, std::move(compiled), sql);
    } catch (const std::bad_alloc&) {
        sqlite3_finalize(compiled.stmt);
        error = VORDAD_ERROR(States::kMemoryAllocationFailure, 0, "out of memory for a statement");
        return nullptr;
    }
}

sqlite3_stmt* SqliteConnection::Compile(const std::string& sql, ServerError& error) {
    guard_.Forget();
    sqlite3_stmt* stmt = CompileStatement(db_, sql, error);
    if (!stmt && !guard_.Refused().empty())
        error = VORDAD_ERROR(States::kSyntaxError, SQLITE_AUTH,
                             guard_.Refused() +
                                 " is refused: it would change the database file, the server or the session's access"
                                 " mode for every session, or reveal the server's memory");
    return stmt;
}

bool SqliteConnection::Run(const char* sql, ServerError& error) {
    SqliteGuard::Internal own(guard_);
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
        error = VORDAD_ERROR(States::kNotCapable, 0,
                             "the versioning isolation level is not served; SQLite is serializable");
        return false;
    }
    error = VORDAD_ERRORF(States::kInvalidArgumentValue, 0, "%d is not an isolation level", static_cast<int>(level));
    return false;
}

}  // namespace vordad
