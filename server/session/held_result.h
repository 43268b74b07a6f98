// A result of a text of several statements that is not its last: read
// into memory before the next statement runs (that one may change what it
// would show, or need the engine's connection), then served like the
// engine's own cursor. Its bytes count in the server's request memory, and
// the results one text holds so are bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backends/backend.h"
#include "session/request_budget.h"
#include "values/column_type.h"

namespace vordad {

class HeldResult : public BackendStatement {
public:
    // The most bytes the held results of one text may take.
    static constexpr uint64_t kTextBytes = 16u * 1024 * 1024;

    HeldResult(std::vector<ColumnType> columns, int64_t rowCount, RequestBudget* budget)
        : columns_(std::move(columns)), rowCount_(rowCount), share_(budget, 0) {}

    // Reads what is left of source's cursor (at most maxRows rows when not
    // 0), adding its bytes to used; false with error when the engine
    // fails, when used would pass kTextBytes (statement names the
    // statement of the text for the record) or when the request memory is
    // in use.
    bool ReadFrom(BackendStatement& source, uint32_t maxRows, uint64_t& used, unsigned statement, ServerError& error);

    unsigned ParameterCount() const override { return 0; }
    unsigned ColumnCount() const override { return static_cast<unsigned>(columns_.size()); }
    std::vector<ColumnType> Describe() override { return columns_; }
    // Held results are never run again: they stand open from the start.
    bool Execute(const std::vector<BoundValue>&, ServerError&) override {
        next_ = 0;
        return true;
    }
    Step Next(ServerError&) override;
    Value ColumnValue(unsigned index) override;
    int64_t RowCount() const override { return rowCount_; }
    bool ReadsOnly() const override { return true; }
    // The rows go with the cursor: nothing reads them again.
    void Close() override;

private:
    std::vector<ColumnType> columns_;
    int64_t rowCount_;
    std::vector<std::vector<Value>> rows_;
    size_t next_ = 0;
    size_t current_ = 0;
    BudgetShare share_;
};

}  // namespace vordad
