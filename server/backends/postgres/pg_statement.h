// A prepared PostgreSQL statement and its cursor. Rows come one at a time
// in libpq's single-row mode, so that a result of any size passes through
// in constant memory; the current row is libpq's own result, read in
// place. The prepared form outlives the statement: it goes
// back to its connection, kept by its text for the next Prepare of it.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/postgres/pg_row_buffer.h"
#include "backends/postgres/pg_transaction_control.h"

namespace vordad {

class PgConnection;

// What a Prepare learns of a statement, kept with its name.
struct PgPrepared {
    std::string text;  // as the application gave it
    std::string sql;   // as PostgreSQL reads it
    std::string name;
    bool parsed = false;  // the server holds it under name
    // Until parsed: the names the text reads columns from, for the
    // look-up of their origins in the pipeline of the first run.
    std::vector<std::string> names;
    unsigned parameters = 0;
    std::vector<ColumnType> columns;
    std::vector<Oid> types;
    std::vector<Oid> parameterTypes;  // as PostgreSQL inferred them
    uint64_t schema = 0;              // the connection's schema generation when described
    uint64_t discarded = 0;           // its count of forgetting every statement then
};

class PgStatement : public BackendStatement {
public:
    PgStatement(PgConnection& connection, PgPrepared prepared)
        : connection_(connection), prepared_(std::move(prepared)) {}
    ~PgStatement() override;

    unsigned ParameterCount() const override { return prepared_.parameters; }
    unsigned ColumnCount() const override { return static_cast<unsigned>(prepared_.columns.size()); }
    std::vector<ColumnType> Describe() override;
    // Parses, describes and runs in one round trip on the first run; a
    // statement whose result type another session changed is prepared
    // again and run once more when nothing is lost by it.
    bool Execute(const std::vector<BoundValue>& parameters, ServerError& error) override;
    // The sets of a statement without result columns in one pipeline;
    // those of a statement without parameters one at a time.
    bool ExecuteBatch(const std::vector<std::vector<BoundValue>>& sets, std::vector<int64_t>& rowCounts,
                      ServerError& error) override;
    Step Next(ServerError& error) override;
    Value ColumnValue(unsigned index) override;
    void ReadColumn(unsigned index, Value& out) override;
    int64_t RowCount() const override { return rowCount_; }
    // PostgreSQL tells no statement's effect before it runs; in read-only
    // mode it refuses every change itself, so the statement may run.
    bool ReadsOnly() const override;
    void Close() override;
    bool ParameterType(unsigned number, ColumnType& type) override;

    // Sets the rest of the streamed rows aside and lets go of the
    // connection; the cursor goes on from there.
    void Detach();

private:
    enum class State { Closed, Streaming, Buffered };

    // The row of a single-row result as the current row's cells.
    static std::string PackRow(const PGresult* result);
    void SetRow(std::string packed);
    // The text of a cell of the current row, terminated; false for NULL.
    bool Cell(unsigned index, const char*& text, size_t& length);
    void ClearRow();
    // One pipeline of the execution; changed tells that it failed on a
    // result type another session changed.
    bool Run(const std::vector<const char*>& values, const std::vector<int>& lengths, const std::vector<int>& formats,
             ServerError& error, bool& changed);
    // A fresh prepared form after a changed result type; false when
    // running again would not be clean.
    bool Reprepare();
    // Runs sets [0, count) in one pipeline: the row counts of the sets
    // that ran, false with the first failure's record.
    bool RunSets(const std::vector<std::vector<BoundValue>>& sets, size_t count, std::vector<int64_t>& rowCounts,
                 ServerError& error);
    void EndStream();

    PgConnection& connection_;
    PgPrepared prepared_;
    // It steers the transaction itself: it runs without the savepoint of
    // each statement.
    const bool controlsTransaction_ = ControlsTransaction(prepared_.sql);

    State state_ = State::Closed;
    bool described_ = false;       // the client has the description
    PGresult* current_ = nullptr;  // the streamed current row
    std::string cell_;             // a buffered cell, terminated
    bool pending_ = false;         // Execute read a row not yet handed out
    // The current row: per column a 4-byte length (-1 for NULL) and bytes.
    std::string row_;
    std::vector<size_t> cells_;  // offset of each column's length in row_
    PgRowBuffer buffered_;
    ServerError bufferedError_;  // a failure met while detaching, after buffered_
    int64_t rowCount_ = -1;
};

}  // namespace vordad
