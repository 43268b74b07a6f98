// One session's PostgreSQL connection, made of pieces with one job each:
// the line to the server (pg_link.h), the deferred BEGIN
// (pg_deferred_begin.h), the pipeline a statement runs as (pg_pipeline.h)
// and the steps that parse and describe it there (pg_parse_pipeline.h),
// the statements kept on the server (pg_kept_statements.h), the role
// (pg_role.h) and which server the connection is on (pg_placement.h). The
// catalog requests are in pg_schema.cpp and pg_facts.cpp, the
// transactions and session settings in pg_transactions.cpp.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/postgres/pg_deferred_begin.h"
#include "backends/postgres/pg_kept_statements.h"
#include "backends/postgres/pg_link.h"
#include "backends/postgres/pg_pipeline.h"
#include "backends/postgres/pg_placement.h"
#include "backends/postgres/pg_role.h"
#include "backends/postgres/pg_servers.h"
#include "backends/postgres/pg_statement.h"

namespace vordad {

class PgConnection : public BackendConnection {
public:
    // servers: where a read-only session may move; null: it stays. login:
    // the client's own, which a connection to another server logs in as
    // too; null: the --postgres role's.
    PgConnection(PGconn* conn, uint32_t valueLimit, PgServers* servers = nullptr,
                 std::unique_ptr<EngineLogin> login = nullptr)
        : valueLimit(valueLimit),
          login_(std::move(login)),
          link_(conn),
          pipeline_(link_, begin_),
          placement_(link_, begin_, role_, servers, login_.get()) {}
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<BackendStatement> Prepare(const std::string& sql, ServerError& error) override;
    // Parses nothing yet: the first Execute sends parse, description and
    // execution together.
    std::unique_ptr<BackendStatement> PrepareToRun(const std::string& sql, ServerError& error) override;
    // timestamp(0) to timestamp(6): PostgreSQL keeps microseconds.
    TimestampScales TimestampScale() const override { return {0, 6}; }

    // The schema from PostgreSQL's system catalogs: the schemas are the
    // owners, names matched without regard to case; every argument is a
    // bound parameter.
    bool Tables(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaTable>& out,
                ServerError& error) override;
    bool Columns(const SchemaFilter& schemas, const std::string& tablePattern, const std::string& columnPattern,
                 std::vector<SchemaColumn>& out, ServerError& error) override;
    bool Indexes(const std::string& schema, const std::string& table, std::vector<SchemaIndex>& out,
                 ServerError& error) override;
    bool Facts(EngineFacts& out, ServerError& error) override;
    bool ForeignKeys(const std::string& referencedSchema, const std::string& referenced, const std::string& schema,
                     const std::string& table, std::vector<SchemaForeignKey>& out, ServerError& error) override;
    bool Procedures(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaProcedure>& out,
                    ServerError& error) override;
    bool Schemas(std::vector<std::string>& out, ServerError& error) override;

    // PostgreSQL's own transactions, isolation levels and read-only mode.
    bool Begin(ServerError& error) override;
    bool Commit(ServerError& error) override;
    bool Rollback(ServerError& error) override;
    bool InTransaction() override { return begin_.InTransaction(link_.Handle()); }
    // Before the session has prepared anything and outside a transaction,
    // read-only mode moves the session to a standby when one answers, and
    // read-write mode (or the serializable level) back to the primary.
    bool SetReadOnly(bool on, ServerError& error) override;
    bool SetIsolation(int32_t level, ServerError& error) override;
    bool Lost(ServerError& record) const override { return link_.Lost(record); }
    PlainStrings StringsReading() const override { return PgRole::Reading(link_.Handle()).plain; }
    void SendNoticesTo(NoticeQueue* queue) override { link_.SendNoticesTo(queue); }
    bool Autocommitting() const { return begin_.Autocommitting(link_.Handle()); }
    // In read-only mode PostgreSQL refuses every change itself.
    bool ReadOnly() const { return placement_.ReadOnly(); }
    void Interrupt() override { link_.Cancel(); }
    // SET ROLE with the name quoted as an identifier; from then on the
    // client's texts that would change the role are refused
    // (pg_role_guard.h).
    bool AssumeRole(const std::string& role, ServerError& error) override;

    PGconn* Handle() const { return link_.Handle(); }
    ServerError Failure(const PGresult* result, const char* file, int line) {
        return link_.Failure(result, file, line);
    }
    // Waits on PostgreSQL so far: a test's measure of what a request costs.
    uint64_t RoundTrips() const { return link_.RoundTrips(); }
    static constexpr size_t kKeptStatements = PgKeptStatements::kKept;

    // The pieces, for the statements.
    PgLink& Link() { return link_; }
    PgPipeline& Pipeline() { return pipeline_; }
    PgKeptStatements& Kept() { return kept_; }
    // Opens the pipeline of a statement, with the deallocations that wait.
    bool OpenPipeline(ServerError& error) { return pipeline_.Open(kept_.Dropping(), error); }
    // Takes back a statement its owner is done with (PgKeptStatements).
    void Keep(PgPrepared prepared) { kept_.Keep(std::move(prepared), PQstatus(link_.Handle()) == CONNECTION_OK); }

    // Runs a command without parameters or results; false with error. A
    // BEGIN that waits goes first, in the same text, and so does the undoing
    // of a failed statement.
    bool Command(const char* sql, ServerError& error);
    // Runs a query with text parameters (NULL for a null value); the result
    // when it succeeded, nullptr with error otherwise. A BEGIN that waits
    // goes first; inside a transaction the query runs under the savepoint
    // of each statement (pg_statement_savepoint.h), in the same round trip.
    PGresult* Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error);

    // The largest value a reply may carry (the frame limit's share).
    const uint32_t valueLimit;

private:
    // Query as one pipeline, with the savepoint.
    PGresult* PipelinedQuery(const char* sql, const std::vector<const char*>& parameters, ServerError& error);
    // The statement of text for Prepare (described now) or PrepareToRun
    // (described by its first run): a kept one, or a new one.
    std::unique_ptr<BackendStatement> NewStatement(const std::string& text, bool describeNow, ServerError& error);

    // Declared in the order they are made: each piece is given the ones
    // before it.
    std::unique_ptr<EngineLogin> login_;
    PgLink link_;
    PgDeferredBegin begin_;
    PgKeptStatements kept_;
    PgPipeline pipeline_;
    PgRole role_;
    PgPlacement placement_;
};

}  // namespace vordad
