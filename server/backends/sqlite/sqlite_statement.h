// A prepared SQLite statement and its cursor. The compiled statement comes
// from the session's cache and goes back to it at the end.
#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>

#include "backends/backend.h"
#include "backends/sqlite/sqlite_statement_cache.h"

namespace vordad {

class SqliteStatement : public BackendStatement {
public:
    SqliteStatement(sqlite3* db, SqliteStatementCache& cache, SqliteStatementCache::Compiled&& compiled,
                    const std::string& sql)
        : db_(db), cache_(cache), kept_(std::move(compiled)), sql_(sql) {}
    ~SqliteStatement() override;

    unsigned ParameterCount() const override;
    unsigned ColumnCount() const override;
    std::vector<ColumnType> Describe() override;
    bool Execute(const std::vector<BoundValue>& parameters, ServerError& error) override;
    Step Next(ServerError& error) override;
    Value ColumnValue(unsigned index) override;
    void ReadColumn(unsigned index, Value& out) override;
    int64_t RowCount() const override { return rowCount_; }
    bool ReadsOnly() const override { return sqlite3_stmt_readonly(kept_.stmt) != 0; }
    void Close() override;

private:
    bool Bind(const std::vector<BoundValue>& parameters, ServerError& error);
    // Storage classes of the first row of a read-only statement not yet
    // executed, by a run without parameter values; empty when there is none.
    std::vector<int> PeekKinds();
    // The columns as the compiled statement gives them, into kept_, when
    // SQLite has compiled it again since they were last described.
    void DescribeCompiled();
    void DescribeColumn(unsigned i, ColumnType& type);

    sqlite3* db_;
    SqliteStatementCache& cache_;
    SqliteStatementCache::Compiled kept_;
    std::string sql_;
    bool ran_ = false;      // executed at least once
    bool pending_ = false;  // Execute stepped onto a row not yet handed out
    bool done_ = true;
    int64_t rowCount_ = -1;
};

}  // namespace vordad
