// RowSet: a result the server builds itself (catalog and type catalogue
// rows), served through the statement interface like an engine's cursor.
#pragma once

#include <vector>

#include "backends/backend.h"

namespace vordad {

class RowSet : public BackendStatement {
public:
    explicit RowSet(std::vector<ColumnType> columns) : columns_(std::move(columns)) {}

    // A row of one value per column.
    void Add(std::vector<Value> row) { rows_.push_back(std::move(row)); }
    size_t RowsHeld() const { return rows_.size(); }

    unsigned ParameterCount() const override { return 0; }
    unsigned ColumnCount() const override { return static_cast<unsigned>(columns_.size()); }
    std::vector<ColumnType> Describe() override { return columns_; }
    bool Execute(const std::vector<BoundValue>&, ServerError&) override {
        next_ = 0;
        open_ = true;
        return true;
    }
    Step Next(ServerError&) override {
        if (!open_ || next_ >= rows_.size()) {
            open_ = false;
            return Step::End;
        }
        current_ = next_++;
        return Step::Row;
    }
    Value ColumnValue(unsigned index) override {
        return current_ < rows_.size() && index < rows_[current_].size() ? rows_[current_][index] : Value::Null();
    }
    int64_t RowCount() const override { return -1; }
    bool ReadsOnly() const override { return true; }
    void Close() override { open_ = false; }

private:
    std::vector<ColumnType> columns_;
    std::vector<std::vector<Value>> rows_;
    size_t next_ = 0;
    size_t current_ = 0;
    bool open_ = false;
};

// Result columns of the server's own results.
ColumnType VarcharColumn(const char* name, uint32_t length, bool nullable);
ColumnType SmallIntColumn(const char* name, bool nullable);
ColumnType IntegerColumn(const char* name, bool nullable);
// A text or NULL when empty.
Value TextOrNull(const std::string& text);

}  // namespace vordad
