// The database engine behind a session. The session logic speaks only
// these interfaces, so that SQLite and other engines are interchangeable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "column_type.h"
#include "error_record.h"
#include "value.h"

namespace vordad {

struct BoundValue {
    unsigned number;  // counting from 1
    Value value;
};

// One prepared statement and, after Execute, its cursor.
class BackendStatement {
public:
    virtual ~BackendStatement() = default;

    virtual unsigned ParameterCount() const = 0;
    // 0 for a statement that returns no rows.
    virtual unsigned ColumnCount() const = 0;
    // The description of the result columns; after Execute it may use the
    // first row to describe columns the engine gives no type for.
    virtual std::vector<ColumnType> Describe() = 0;

    // Closes any open cursor, replaces every parameter value (parameters
    // not named are NULL) and runs the statement up to its first row or to
    // its end.
    virtual bool Execute(const std::vector<BoundValue>& parameters, ServerError& error) = 0;

    enum class Step { Row, End, Failed };
    // Moves to the next row of the cursor: the first call after Execute
    // gives the first row.
    virtual Step Next(ServerError& error) = 0;
    // A column of the current row, counting from 0.
    virtual Value ColumnValue(unsigned index) = 0;

    // Rows changed by the last execution; -1 for a query.
    virtual int64_t RowCount() const = 0;
    // Ends the cursor; the statement stays prepared.
    virtual void Close() = 0;
};

// One session's connection to the database.
class BackendConnection {
public:
    virtual ~BackendConnection() = default;
    virtual std::unique_ptr<BackendStatement> Prepare(const std::string& sql, ServerError& error) = 0;
};

// The engine: opens connections, one per session.
class Backend {
public:
    virtual ~Backend() = default;
    // Checks that the database can be opened (and creates it); run once at
    // start-up.
    virtual bool Initialise(ServerError& error) = 0;
    virtual std::unique_ptr<BackendConnection> Connect(ServerError& error) = 0;
    // Product name and version for the connect reply.
    virtual std::string Version() const = 0;
};

}  // namespace vordad
