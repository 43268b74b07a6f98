#include "backends/postgres/pg_connection.h"

#include <utility>

#include "backends/postgres/pg_placeholders.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

bool PgConnection::Command(const char* sql, ServerError& error) {
    link_.Quiesce();
    if (begin_.TakePending()) {
        // A command of its own: the BEGIN goes first, in the same text.
        std::string both = std::string("BEGIN; ") + sql;
        return link_.Command(both.c_str(), error);
    }
    return link_.Command(sql, error);
}

PGresult* PgConnection::Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error) {
    link_.Quiesce();
    if (begin_.TakePending() && !link_.Command("BEGIN", error)) {
        begin_.Ended();
        return nullptr;
    }
    return link_.Query(sql, parameters, error);
}

bool PgConnection::AssumeRole(const std::string& role, ServerError& error) {
    std::string sql;
    if (!PgRole::SetRoleCommand(link_.Handle(), role, sql)) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        return false;
    }
    if (!Command(sql.c_str(), error))
        return false;
    role_.Taken(role);
    return true;
}

void PgConnection::Describe(const PGresult* d, const PgOrigins& origins, PgPrepared& prepared) {
    int fields = PQnfields(d);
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

bool PgConnection::PrepareDescribed(PgPrepared& prepared, const std::vector<std::string>& names, bool readsTables,
                                    ServerError& error) {
    if (!OpenPipeline(error))
        return false;
    PGconn* conn = link_.Handle();
    std::string nameArray = readsTables && !names.empty() ? PgNameArray(names) : std::string();
    const char* nameParameter = nameArray.c_str();
    bool origins = !nameArray.empty();
    // The origins in a sync point of their own: the look-up cannot fail
    // the parse, nor the parse it.
    bool sent =
        (!origins || (PQsendQueryParams(conn, kOriginsByName, 1, nullptr, &nameParameter, nullptr, nullptr, 0) &&
                      PQpipelineSync(conn))) &&
        pipeline_.QueueBegin() && PQsendPrepare(conn, prepared.name.c_str(), prepared.sql.c_str(), 0, nullptr) &&
        PQsendDescribePrepared(conn, prepared.name.c_str());
    if (!sent) {
        error = VORDAD_PG_FAILURE(*this, nullptr);
        pipeline_.Close();
        return false;
    }
    if (!pipeline_.Send(error))
        return false;
    PgOrigins found;
    if (origins) {
        PGresult* r = pipeline_.Take();
        if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
            ReadOrigins(r, found);
        PQclear(r);
        pipeline_.TakeSync();
    }
    // Inside a transaction begun, a failed parse fails it.
    pipeline_.TakeBegin();
    // A failed parse aborts the description; the sync ends the implicit
    // transaction as a lone prepare's would.
    PGresult* parse = pipeline_.Take();
    bool parsed = parse && PQresultStatus(parse) == PGRES_COMMAND_OK;
    if (!parsed)
        error = VORDAD_PG_FAILURE(*this, parse);
    PQclear(parse);
    PGresult* description = pipeline_.Take();
    bool described = description && PQresultStatus(description) == PGRES_COMMAND_OK;
    if (parsed && !described)
        error = VORDAD_PG_FAILURE(*this, description);
    pipeline_.Close();
    if (!described) {
        PQclear(description);
        if (parsed)
            kept_.Drop(prepared.name);
        return false;
    }
    // Columns of tables the text does not name (through a function, say)
    // are looked up by the tables PostgreSQL gave.
    std::string missing = PgMissingTables(description, found);
    if (!missing.empty()) {
        ServerError ignored;
        if (PGresult* r = Query(kOriginsByTable, {missing.c_str()}, ignored)) {
            ReadOrigins(r, found);
            PQclear(r);
        }
    }
    Describe(description, found, prepared);
    PQclear(description);
    prepared.parsed = true;
    return true;
}

std::unique_ptr<BackendStatement> PgConnection::Prepare(const std::string& text, ServerError& error) {
    return NewStatement(text, true, error);
}

std::unique_ptr<BackendStatement> PgConnection::PrepareToRun(const std::string& text, ServerError& error) {
    return NewStatement(text, false, error);
}

std::unique_ptr<BackendStatement> PgConnection::NewStatement(const std::string& text, bool describeNow,
                                                             ServerError& error) {
    if (!role_.Guard(text, error))
        return nullptr;
    placement_.Used();
    PgPrepared prepared;
    if (kept_.Take(text, prepared))
        return std::make_unique<PgStatement>(*this, std::move(prepared));
    PlaceholderText sql = TranslatePlaceholders(text);
    if (!sql.hasStatement) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    prepared.text = text;
    prepared.sql = std::move(sql.sql);
    prepared.parameters = sql.markers;
    kept_.Stamp(prepared);
    // What the text says of its tables: the names whose columns' origins
    // are looked up.
    std::vector<std::string> lookUp = sql.readsTables ? std::move(sql.names) : std::vector<std::string>();
    if (describeNow) {
        if (!PrepareDescribed(prepared, lookUp, !lookUp.empty(), error))
            return nullptr;
    } else {
        prepared.names = std::move(lookUp);
    }
    return std::make_unique<PgStatement>(*this, std::move(prepared));
}

}  // namespace vordad
