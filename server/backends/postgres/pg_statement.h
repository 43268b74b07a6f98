// A prepared PostgreSQL statement and its cursor. Rows come one at a time
// in libpq's single-row mode, so that a result of any size passes through
// in constant memory. The prepared form outlives the statement: it goes
// back to its connection, kept by its text for the next Prepare of it.
#pragma once

#include <libpq-fe.h>

#include <deque>
#include <string>
#include <vector>

#include "backends/backend.h"

namespace vordad {

class PgConnection;

// What a Prepare learns of a statement, kept with its name.
struct PgPrepared {
    std::string text;  // as the application gave it
    std::string name;
    unsigned parameters = 0;
    std::vector<ColumnType> columns;
    std::vector<Oid> types;
    std::vector<Oid> parameterTypes;  // as PostgreSQL inferred them
    uint64_t schema = 0;     // the connection's schema generation when described
    uint64_t discarded = 0;  // its count of forgetting every statement then
};

class PgStatement : public BackendStatement {
public:
    PgStatement(PgConnection& connection, PgPrepared prepared)
        : connection_(connection), prepared_(std::move(prepared)) {}
    ~PgStatement() override;

    unsigned ParameterCount() const override { return prepared_.parameters; }
    unsigned ColumnCount() const override { return static_cast<unsigned>(prepared_.columns.size()); }
    std::vector<ColumnType> Describe() override { return prepared_.columns; }
    bool Execute(const std::vector<BoundValue>& parameters, ServerError& error) override;
    Step Next(ServerError& error) override;
    Value ColumnValue(unsigned index) override;
    int64_t RowCount() const override { return rowCount_; }
    // PostgreSQL tells no statement's effect before it runs; in read-only
    // mode it refuses every change itself, so the statement may run.
    bool ReadsOnly() const override;
    void Close() override;
    bool ParameterType(unsigned number, ColumnType& type) override;

    // Reads the rest of the streamed rows into memory and lets go of the
    // connection; the cursor goes on from there.
    void Detach();

private:
    enum class State { Closed, Streaming, Buffered };

    // The row of a single-row result as the current row's cells.
    static std::string PackRow(const PGresult* result);
    void SetRow(std::string packed);
    // Reads results until libpq has no more; the first failure among them
    // into error (when given).
    void FinishCommand(ServerError* error);
    void EndStream(ServerError* error);

    PgConnection& connection_;
    PgPrepared prepared_;

    State state_ = State::Closed;
    bool pending_ = false;  // Execute read a row not yet handed out
    // The current row: per column a 4-byte length (-1 for NULL) and bytes.
    std::string row_;
    std::vector<size_t> cells_;  // offset of each column's length in row_
    std::deque<std::string> buffered_;
    ServerError bufferedError_;  // a failure met while detaching, after buffered_
    int64_t rowCount_ = -1;
};

}  // namespace vordad
