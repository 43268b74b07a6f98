// One session's PostgreSQL connection. A connection runs one command at a
// time; a statement streaming its rows holds it until the rows are read or
// another command needs it, which moves the rest of the rows into that
// statement's own memory (Quiesce).
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/postgres/pg_cancel.h"
#include "backends/postgres/pg_statement.h"

namespace vordad {

class PgConnection : public BackendConnection {
public:
    PgConnection(PGconn* conn, uint32_t valueLimit) : valueLimit(valueLimit), conn_(conn), canceller_(conn) {}
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<BackendStatement> Prepare(const std::string& sql, ServerError& error) override;
    // timestamp(0) to timestamp(6): PostgreSQL keeps microseconds.
    TimestampScales TimestampScale() const override { return {0, 6}; }

    // The schema from PostgreSQL's system catalogs: the tables and views
    // the search path shows, names matched without regard to case; every
    // argument is a bound parameter.
    bool Tables(const std::string& pattern, std::vector<SchemaTable>& out, ServerError& error) override;
    bool Columns(const std::string& tablePattern, const std::string& columnPattern, std::vector<SchemaColumn>& out,
                 ServerError& error) override;
    bool Indexes(const std::string& table, std::vector<SchemaIndex>& out, ServerError& error) override;
    bool Facts(EngineFacts& out, ServerError& error) override;
    bool ForeignKeys(const std::string& referenced, const std::string& table, std::vector<SchemaForeignKey>& out,
                     ServerError& error) override;
    bool Procedures(const std::string& pattern, std::vector<SchemaProcedure>& out, ServerError& error) override;

    // PostgreSQL's own transactions, isolation levels and read-only mode.
    bool Begin(ServerError& error) override;
    bool Commit(ServerError& error) override;
    bool Rollback(ServerError& error) override;
    bool InTransaction() override;
    bool SetReadOnly(bool on, ServerError& error) override;
    bool SetIsolation(int32_t level, ServerError& error) override;
    // In read-only mode PostgreSQL refuses every change itself.
    bool ReadOnly() const { return readOnly_; }
    void Interrupt() override { canceller_.Cancel(); }

    PGconn* Handle() const { return conn_; }
    // Frees the connection for a new command.
    void Quiesce();
    void SetStreaming(PgStatement* statement) { streaming_ = statement; }
    PgStatement* Streaming() const { return streaming_; }
    // Drops a prepared statement now, or once the transaction allows it.
    void Deallocate(const std::string& name);
    // Takes back a statement its owner is done with: kept for its text
    // while it matches the schema, the least recently kept beyond the limit
    // dropped.
    void Keep(PgPrepared prepared);
    // Learns from a command's tag what it may have changed.
    void Ran(const char* tag);

    // Few enough to hold little of the server's memory, enough for the
    // texts an application alternates between. A long text is rarely run
    // twice: it is not kept.
    static constexpr size_t kKeptStatements = 16;
    static constexpr size_t kLongestKeptText = 4096;
    // Runs a command without parameters or results; false with error.
    bool Command(const char* sql, ServerError& error);
    // Runs a query with text parameters (NULL for a null value); the result
    // when it succeeded, nullptr with error otherwise.
    PGresult* Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error);

    // The largest value a reply may carry (the frame limit's share).
    const uint32_t valueLimit;

private:
    void DeallocatePending();
    // Parses and describes in one round trip: the description when both
    // succeeded, nullptr with error otherwise (and nothing left prepared).
    PGresult* PrepareDescribed(const std::string& name, const std::string& sql, ServerError& error);

    PGconn* conn_;
    PgCanceller canceller_;
    PgStatement* streaming_ = nullptr;
    unsigned long long statementCounter_ = 0;
    std::vector<std::string> pendingDeallocate_;
    bool inTransaction_ = false;  // a BEGIN of ours not yet ended
    bool readOnly_ = false;
    std::vector<PgPrepared> kept_;  // the most recently kept last
    // Changes whenever a kept description may no longer hold: DDL, a
    // rollback that may undo some, a new search path.
    uint64_t schema_ = 0;
    // Changes when the server forgot every prepared statement at once.
    uint64_t discarded_ = 0;
};

}  // namespace vordad
