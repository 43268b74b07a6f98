/*
 * Queues the libpq commands that parse and describe a statement, then reads their results into a
 * PgPrepared. Queue and its readers, ReadParse and Read, branch on the same members fixed at
 * construction, so that each result is taken by the step that matches its command. Prepare drives
 * a whole round trip itself; for a run the caller calls Queue, queues the execution, sends, and
 * then calls Read. Origins gathered in found_ reach the columns through Describe.
 */
#include "backends/postgres/pg_parse_pipeline.h"

#include <cstdint>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

namespace {

// The columns, their types and the parameter count from a description,
// the origins from those given.
void Describe(const PGresult* d, const PgOrigins& origins, PgPrepared& prepared) {
    int fields = PQnfields(d);
    // assign resets each column, so a repeated description keeps nothing of an earlier one; types
    // needs only the size, since the loop overwrites every entry.
    prepared.columns.assign(static_cast<size_t>(fields), ColumnType());
    prepared.types.resize(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        ColumnType& c = prepared.columns[static_cast<size_t>(i)];
        c.name = PQfname(d, i);
        prepared.types[static_cast<size_t>(i)] = PQftype(d, i);
        DescribePgType(PQftype(d, i), PQfmod(d, i), c);
    }
    ApplyOrigins(d, origins, prepared.columns);
    prepared.parameters = static_cast<unsigned>(PQnparams(d));
    prepared.parameterTypes.clear();
    for (int i = 0; i < PQnparams(d); ++i)
        prepared.parameterTypes.push_back(PQparamtype(d, i));
}

}  // namespace

// parse_ records prepared.parsed at construction, and both Queue and Read go by it, so they agree
// on the steps even if the flag changes in between. nameArray_ is computed from parse_ and has to
// stay declared after it.
PgParsePipeline::PgParsePipeline(PgConnection& connection, PgPrepared& prepared, Purpose purpose,
                                 const std::vector<std::string>& lookUp, bool guardRun)
    : connection_(connection),
      prepared_(prepared),
      purpose_(purpose),
      parse_(!prepared.parsed),
      // A parse alone changes nothing a savepoint would keep.
      guard_(guardRun || purpose == Purpose::Prepare),
      nameArray_(parse_ && !lookUp.empty() ? PgNameArray(lookUp) : std::string()) {}

bool PgParsePipeline::Queue(ServerError& error) {
    if (!connection_.OpenPipeline(error))
        return false;
    PGconn* conn = connection_.Handle();
    PgPipeline& pipeline = connection_.Pipeline();
    const char* nameParameter = nameArray_.c_str();
    const char* name = prepared_.name.c_str();
    // The chain stops at the first command that cannot be queued. A step added here needs its Take
    // at the same place in ReadParse or Read. A run with a look-up records three guard or BEGIN
    // entries in PgPipeline, four when deallocations wait, and its array holds six.
    bool sent = (nameArray_.empty() ||
                 (pipeline.QueueGuard() &&
                  PQsendQueryParams(conn, kOriginsByName, 1, nullptr, &nameParameter, nullptr, nullptr, 0) &&
                  pipeline.Sync())) &&
                (purpose_ != Purpose::Prepare || pipeline.QueueBegin()) && pipeline.QueueGuard(guard_) &&
                (!parse_ || (PQsendPrepare(conn, name, prepared_.sql.c_str(), 0, nullptr) &&
                             PQsendDescribePrepared(conn, name))) &&
                (purpose_ != Purpose::Run || pipeline.QueueBegin(guard_));
    if (!sent) {
        error = VORDAD_PG_FAILURE(connection_, nullptr);
        pipeline.Close();
        return false;
    }
    return true;
}

// Takes a result for every queued step even after a failed parse, since skipping one would hand it
// to the next step. The caller owns description and clears it, on false too.
bool PgParsePipeline::ReadParse(PGresult*& description, ServerError& error) {
    PgPipeline& pipeline = connection_.Pipeline();
    if (!nameArray_.empty()) {
        pipeline.TakeGuard();
        PGresult* r = pipeline.Take();
        // A failed look-up is no error: found_ stays empty and the parse is read as usual.
        if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
            ReadOrigins(r, found_);
        PQclear(r);
        pipeline.TakeSync();
    }
    if (purpose_ == Purpose::Prepare)
        pipeline.TakeBegin();
    pipeline.TakeGuard();
    // A failed parse aborts the description; the sync ends the implicit
    // transaction as a lone prepare's would.
    PGresult* parse = pipeline.Take();
    bool parsed = parse && PQresultStatus(parse) == PGRES_COMMAND_OK;
    if (!parsed)
        error = VORDAD_PG_FAILURE(connection_, parse);
    PQclear(parse);
    description = pipeline.Take();
    bool described = parsed && description && PQresultStatus(description) == PGRES_COMMAND_OK;
    if (parsed && !described)
        error = VORDAD_PG_FAILURE(connection_, description);
    // Set even when the description failed, because the statement then exists on the server under
    // its name; Read and Prepare each handle that case.
    prepared_.parsed = parsed;
    return described;
}

bool PgParsePipeline::Read(ServerError& error) {
    PgPipeline& pipeline = connection_.Pipeline();
    if (parse_) {
        PGresult* description = nullptr;
        bool described = ReadParse(description, error);
        if (described) {
            // Columns of tables the text does not name keep unknown
            // origins: the rows are on their way and the look-up would
            // have to wait.
            Describe(description, found_, prepared_);
            prepared_.names.clear();
        }
        PQclear(description);
        if (!described) {
            // Parsed but not described: the next prepare of the text
            // starts afresh.
            if (prepared_.parsed)
                prepared_.schema = UINT64_MAX;
            pipeline.Close();
            return false;
        }
    } else {
        pipeline.TakeGuard();
    }
    // Taken last, so that the caller's next Take gives the execution's own result.
    pipeline.TakeBegin();
    return true;
}

// Needs prepared.parsed to be false: ReadParse takes a parse and a description, which Queue sends
// only for a statement not yet parsed.
bool PgParsePipeline::Prepare(PgConnection& connection, PgPrepared& prepared, const std::vector<std::string>& lookUp,
                              ServerError& error) {
    PgParsePipeline steps(connection, prepared, Purpose::Prepare, lookUp);
    PgPipeline& pipeline = connection.Pipeline();
    if (!steps.Queue(error) || !pipeline.Send(error))
        return false;
    PGresult* description = nullptr;
    bool described = steps.ReadParse(description, error);
    // Leaves pipeline mode first, as the look-up by table below is a separate query with its own
    // round trip.
    pipeline.Close();
    if (!described) {
        PQclear(description);
        if (prepared.parsed) {
            connection.Kept().Drop(prepared.name);
            prepared.parsed = false;
        }
        return false;
    }
    // Columns of tables the text does not name (through a function, say)
    // are looked up by the tables PostgreSQL gave.
    std::string missing = PgMissingTables(description, steps.found_);
    if (!missing.empty()) {
        // A failure here costs only the origins of those columns; the statement is prepared all
        // the same.
        ServerError ignored;
        if (PGresult* r = connection.Query(kOriginsByTable, {missing.c_str()}, ignored)) {
            ReadOrigins(r, steps.found_);
            PQclear(r);
        }
    }
    Describe(description, steps.found_, prepared);
    PQclear(description);
    return true;
}

}  // namespace vordad
