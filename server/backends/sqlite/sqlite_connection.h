// One session's SQLite connection: statements, the schema as the catalog
// requests read it, transactions and the read-only switch.
#pragma once

#include <sqlite3.h>

#include <atomic>

#include "backends/backend.h"
#include "backends/sqlite/sqlite_guard.h"
#include "backends/sqlite/sqlite_statement_cache.h"

namespace vordad {

class SqliteConnection : public BackendConnection {
public:
    // A client reaches its own database only: ATTACH and VACUUM INTO would
    // open or create any file the server may write, past the data source
    // mapping, so no database may be attached.
    // The engine refuses to build a text or blob longer than valueLimit
    // (SQLITE_TOOBIG) rather than hand the session one no reply can hold.
    SqliteConnection(sqlite3* db, uint32_t valueLimit) : db_(db), cache_(db) {
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, valueLimit > 0x7fffffffu ? 0x7fffffff : static_cast<int>(valueLimit));
        guard_.Install(db_);
        sqlite3_progress_handler(db_, kProgressSteps, &SqliteConnection::Progress, this);
    }
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::unique_ptr<BackendStatement> Prepare(const std::string& sql, ServerError& error) override;
    std::unique_ptr<BackendStatement> PrepareToRun(const std::string& sql, ServerError& error) override;

    bool DescribeDeclared(const std::string& declared, ColumnType& type) const override;
    bool Tables(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaTable>& out,
                ServerError& error) override;
    bool Columns(const SchemaFilter& schemas, const std::string& tablePattern, const std::string& columnPattern,
                 std::vector<SchemaColumn>& out, ServerError& error) override;
    bool Indexes(const std::string& schema, const std::string& table, std::vector<SchemaIndex>& out,
                 ServerError& error) override;
    bool Facts(EngineFacts& out, ServerError& error) override;
    bool ForeignKeys(const std::string& referencedSchema, const std::string& referenced, const std::string& schema,
                     const std::string& table, std::vector<SchemaForeignKey>& out, ServerError& error) override;

    bool Begin(ServerError& error) override { return Run("BEGIN", error); }
    bool Commit(ServerError& error) override { return Run("COMMIT", error); }
    bool Rollback(ServerError& error) override { return Run("ROLLBACK", error); }
    bool InTransaction() override { return sqlite3_get_autocommit(db_) == 0; }
    bool SetReadOnly(bool on, ServerError& error) override {
        return Run(on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", error);
    }
    bool SetIsolation(int32_t level, ServerError& error) override;

    // Through the progress handler rather than sqlite3_interrupt, whose
    // flag lasts until every statement of the connection is reset: with
    // another cursor open it would fail the statements that follow too.
    void Interrupt() override { interrupted_.store(true, std::memory_order_relaxed); }
    void ClearInterrupt() override { interrupted_.store(false, std::memory_order_relaxed); }

private:
    // Virtual machine steps between two looks at the flag: microseconds.
    static constexpr int kProgressSteps = 1000;
    static int Progress(void* self) {
        return static_cast<SqliteConnection*>(self)->interrupted_.load(std::memory_order_relaxed) ? 1 : 0;
    }

    // The statement object around a compiled statement, which it then owns.
    std::unique_ptr<BackendStatement> Hand(SqliteStatementCache::Compiled&& compiled, const std::string& sql,
                                           ServerError& error);
    // A fixed statement of this file, without rows.
    bool Run(const char* sql, ServerError& error);
    // A client's statement compiled under the guard.
    sqlite3_stmt* Compile(const std::string& sql, ServerError& error);

    sqlite3* db_;
    SqliteGuard guard_;
    std::atomic<bool> interrupted_{false};
    // Its statements end before the connection does, as every backend
    // statement ends before its connection.
    SqliteStatementCache cache_;
};

}  // namespace vordad
