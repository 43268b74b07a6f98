// One session's PostgreSQL connection. A connection runs one command at a
// time; a statement streaming its rows holds it until the rows are read or
// another command needs it, which sets the rest of the rows aside for that
// statement (Quiesce; a few MiB in memory, the rest in a temporary file). A statement runs as one libpq pipeline:
// whatever it needs besides (a parse, a description, the origins of its
// columns, the deallocation of statements no longer kept) goes in the same
// send, so that each execution costs one round trip.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/postgres/pg_cancel.h"
#include "backends/postgres/pg_origins.h"
#include "backends/postgres/pg_servers.h"
#include "backends/postgres/pg_statement.h"

namespace vordad {

class PgConnection : public BackendConnection {
public:
    // servers: where a read-only session may move; null: it stays.
    PgConnection(PGconn* conn, uint32_t valueLimit, PgServers* servers = nullptr)
        : valueLimit(valueLimit), conn_(conn), canceller_(conn), servers_(servers) {}
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<BackendStatement> Prepare(const std::string& sql, ServerError& error) override;
    // Parses nothing yet: the first Execute sends parse, description and
    // execution together.
    std::unique_ptr<BackendStatement> PrepareToRun(const std::string& sql, ServerError& error) override;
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
    // Before the session has prepared anything and outside a transaction,
    // read-only mode moves the session to a standby when one answers, and
    // read-write mode (or the serializable level) back to the primary.
    bool SetReadOnly(bool on, ServerError& error) override;
    bool SetIsolation(int32_t level, ServerError& error) override;
    // The session's server is gone: the connection failed, the server shut
    // down, or the primary now answers as a standby. No command of the
    // session can run any more; record says so.
    bool Lost(ServerError& record) const override;
    // Outside any transaction: each statement commits on its own.
    bool Autocommitting() const { return !beginPending_ && PQtransactionStatus(conn_) == PQTRANS_IDLE; }
    // In read-only mode PostgreSQL refuses every change itself.
    bool ReadOnly() const { return readOnly_; }
    void Interrupt() override { canceller_.Cancel(); }
    // SET ROLE with the name quoted as an identifier; from then on the
    // client's texts that would change the role are refused
    // (pg_role_guard.h).
    bool AssumeRole(const std::string& role, ServerError& error) override;

    PGconn* Handle() const { return conn_; }
    // The record of a failed result (of the connection's last failure for
    // null), which once the server is lost is the loss's (Lost).
    ServerError Failure(const PGresult* result, const char* file, int line);
    // Frees the connection for a new command.
    void Quiesce();
    void SetStreaming(PgStatement* statement) { streaming_ = statement; }
    PgStatement* Streaming() const { return streaming_; }
    // Drops a prepared statement in the next pipeline that the transaction
    // allows.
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
    // The pipeline of one statement: Open enters pipeline mode and queues
    // the deallocations that wait (a sync point of their own, so that
    // their failure touches nothing else); the caller queues its commands;
    // Send adds the closing sync, sends all and reads the deallocations'
    // results. Take then reads one command's result (nullptr when the
    // connection failed), TakeSync a sync point's; Close reads what is
    // left up to the last sync point and leaves pipeline mode.
    bool OpenPipeline(ServerError& error);
    bool SendPipeline(ServerError& error);
    // The BEGIN of autocommit off waits for the transaction's first
    // statement. An execution queues it after the statement's parse, so
    // that a text run at once that does not parse leaves the transaction
    // as though it had been refused before it began; a prepare queues it
    // first. TakeBegin reads its result in its turn.
    bool QueueBegin();
    void TakeBegin();
    PGresult* Take();
    bool TakeSync();
    void ClosePipeline();
    // Reads and drops one result, ending any COPY it starts.
    void Drop(PGresult* result);
    // Fills the columns, their types and the parameter count from a
    // description, the origins from those given.
    void Describe(const PGresult* description, const PgOrigins& origins, PgPrepared& prepared) const;
    // The texts' schema generation and the count of forgetting every
    // statement: a description holds while both stay.
    uint64_t Schema() const { return schema_; }
    uint64_t Discarded() const { return discarded_; }
    std::string NewName() { return "vordo_" + std::to_string(++statementCounter_); }
    // The statement of text for Prepare (described now) or PrepareToRun
    // (described by its first run): a kept one, or a new one.
    std::unique_ptr<BackendStatement> NewStatement(const std::string& text, bool describeNow, ServerError& error);
    // A statement of the text not yet on the server, named and stamped
    // with the schema generation and discard count it is described under;
    // false with error when the text holds no statement. names and
    // readsTables: what the text says of its tables.
    bool NewPrepared(const std::string& text, PgPrepared& prepared, std::vector<std::string>& names, bool& readsTables,
                     ServerError& error);
    // Parses and describes in one round trip, with the origins of the
    // columns the text names; false with error (and nothing left prepared).
    bool PrepareDescribed(PgPrepared& prepared, const std::vector<std::string>& names, bool readsTables,
                          ServerError& error);
    // Waits on PostgreSQL so far: a test's measure of what a request costs.
    uint64_t RoundTrips() const { return roundTrips_; }

    // Runs a command without parameters or results; false with error.
    bool Command(const char* sql, ServerError& error);
    // Runs a query with text parameters (NULL for a null value); the result
    // when it succeeded, nullptr with error otherwise.
    PGresult* Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error);

    // The largest value a reply may carry (the frame limit's share).
    const uint32_t valueLimit;

private:
    // A kept statement of this text, described under today's schema;
    // null when there is none.
    std::unique_ptr<BackendStatement> FromKept(const std::string& text);
    // False with the record when the session has a role and the text
    // would change it.
    bool Guarded(const std::string& text, ServerError& error) const;
    // On the standby when the session is read-only and not serializable
    // and the connection holds nothing yet; on the primary otherwise.
    bool Place(bool readOnly, bool serializable, ServerError& error);
    // The session's connection replaced by one to the standby (or back to
    // the primary), its settings taken along; false leaves it where it is,
    // with error when the primary cannot be reached.
    bool Move(bool toStandby, ServerError& error);
    // The role and the isolation level on a new connection.
    bool Replay(PGconn* conn, ServerError& error) const;

    PGconn* conn_;
    PgCanceller canceller_;
    PgServers* servers_;
    bool onStandby_ = false;
    // Prepared something: its statements live on this connection.
    bool used_ = false;
    std::string isolation_;  // the last isolation level's command
    bool serializable_ = false;
    ServerError lost_;  // empty while the server serves
    PgStatement* streaming_ = nullptr;
    unsigned long long statementCounter_ = 0;
    std::vector<std::string> pendingDeallocate_;
    size_t deallocating_ = 0;  // deallocations queued in the open pipeline
    bool beginning_ = false;   // the pending BEGIN queued in it
    uint64_t roundTrips_ = 0;
    bool inTransaction_ = false;  // a BEGIN of ours not yet ended
    // That BEGIN waits for the next command, to go in the same round trip.
    bool beginPending_ = false;
    bool readOnly_ = false;
    std::string role_;              // taken at the login; empty: vordad's own
    std::vector<PgPrepared> kept_;  // the most recently kept last
    // Changes whenever a kept description may no longer hold: DDL, a
    // rollback that may undo some, a new search path.
    uint64_t schema_ = 0;
    // Changes when the server forgot every prepared statement at once.
    uint64_t discarded_ = 0;
};

}  // namespace vordad

// The record of a failed result on the session's connection.
#define VORDAD_PG_FAILURE(connection, result) (connection).Failure(result, __FILE_NAME__, __LINE__)
