// A prepared SQLite statement and its cursor.
#pragma once

#include <sqlite3.h>

#include <string>

#include "backend.h"

namespace vordad {

class SqliteStatement : public BackendStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, std::string sql) : db_(db), stmt_(stmt), sql_(std::move(sql)) {}
    ~SqliteStatement() override;

    unsigned ParameterCount() const override;
    unsigned ColumnCount() const override;
    std::vector<ColumnType> Describe() override;
    bool Execute(const std::vector<BoundValue>& parameters, ServerError& error) override;
    Step Next(ServerError& error) override;
    Value ColumnValue(unsigned index) override;
    void ReadColumn(unsigned index, Value& out) override;
    int64_t RowCount() const override { return rowCount_; }
    bool ReadsOnly() const override { return sqlite3_stmt_readonly(stmt_) != 0; }
    void Close() override;

private:
    bool Bind(const std::vector<BoundValue>& parameters, ServerError& error);
    // Storage classes of the first row, by a separate run of a read-only
    // statement without parameters; empty when there is none.
    std::vector<int> PeekKinds();
    void DescribeColumn(unsigned i, ColumnType& type);

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::string sql_;
    bool pending_ = false;  // Execute stepped onto a row not yet handed out
    bool done_ = true;
    int64_t rowCount_ = -1;
};

}  // namespace vordad
