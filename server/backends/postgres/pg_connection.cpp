#include "backends/postgres/pg_connection.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "backends/postgres/pg_errors.h"
#include "backends/postgres/pg_placeholders.h"
#include "backends/postgres/pg_statement.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

namespace {

// Where the columns of a result come from: table, schema, NOT NULL. The
// tables are a parameter ("{16384,16390}"), never part of the text.
const char kColumnOrigins[] =
    "SELECT a.attrelid, a.attnum, c.relname, n.nspname, a.attnotnull"
    " FROM pg_catalog.pg_attribute a"
    " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " WHERE a.attrelid = ANY ($1::pg_catalog.oid[]) AND a.attnum > 0";

struct Origin {
    std::string table, owner;
    bool notNull = false;
};

// Fills table, owner and nullability of the columns that are plain table
// columns; the others stay unknown. A failed look-up leaves all unknown.
void DescribeOrigins(PgConnection& connection, const PGresult* description, std::vector<ColumnType>& columns) {
    std::string tables;
    for (int i = 0; i < PQnfields(description); ++i) {
        Oid table = PQftable(description, i);
        if (table != InvalidOid)
            tables += (tables.empty() ? "" : ",") + std::to_string(table);
    }
    if (tables.empty())
        return;
    tables = "{" + tables + "}";
    ServerError ignored;
    PGresult* r = connection.Query(kColumnOrigins, {tables.c_str()}, ignored);
    if (!r)
        return;
    std::map<std::pair<Oid, int>, Origin> origins;
    for (int row = 0; row < PQntuples(r); ++row) {
        Oid table = static_cast<Oid>(strtoul(PQgetvalue(r, row, 0), nullptr, 10));
        int number = atoi(PQgetvalue(r, row, 1));
        origins[{table, number}] =
            Origin{PQgetvalue(r, row, 2), PQgetvalue(r, row, 3), PQgetvalue(r, row, 4)[0] == 't'};
    }
    PQclear(r);
    for (int i = 0; i < PQnfields(description); ++i) {
        auto it = origins.find({PQftable(description, i), PQftablecol(description, i)});
        if (it == origins.end())
            continue;
        ColumnType& c = columns[static_cast<size_t>(i)];
        c.table = it->second.table;
        c.owner = it->second.owner;
        c.nullability = it->second.notNull ? 0 : 1;
    }
}

}  // namespace

PgConnection::~PgConnection() { PQfinish(conn_); }

void PgConnection::Quiesce() {
    if (streaming_)
        streaming_->Detach();
    streaming_ = nullptr;
}

bool PgConnection::Command(const char* sql, ServerError& error) {
    Quiesce();
    PGresult* r = PQexec(conn_, sql);
    bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        error = VORDAD_PG_ERROR(conn_, r);
    PQclear(r);
    return ok;
}

PGresult* PgConnection::Query(const char* sql, const std::vector<const char*>& parameters, ServerError& error) {
    Quiesce();
    PGresult* r =
        PQexecParams(conn_, sql, static_cast<int>(parameters.size()), nullptr, parameters.data(), nullptr, nullptr, 0);
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK)
        return r;
    error = VORDAD_PG_ERROR(conn_, r);
    PQclear(r);
    return nullptr;
}

void PgConnection::Deallocate(const std::string& name) {
    pendingDeallocate_.push_back(name);
    DeallocatePending();
}

// A transaction that failed refuses every command but its end; the names
// wait for the next chance.
void PgConnection::DeallocatePending() {
    if (pendingDeallocate_.empty() || PQtransactionStatus(conn_) == PQTRANS_INERROR || PQstatus(conn_) != CONNECTION_OK)
        return;
    Quiesce();
    std::vector<std::string> names = std::move(pendingDeallocate_);
    pendingDeallocate_.clear();
    for (const std::string& name : names) {
        // The names are this connection's own ("vordo_N").
        PGresult* r = PQexec(conn_, ("DEALLOCATE " + name).c_str());
        if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
            pendingDeallocate_.push_back(name);
        PQclear(r);
    }
}

void PgConnection::Keep(PgPrepared prepared) {
    if (prepared.discarded != discarded_)
        return;  // the server has forgotten it already
    if (prepared.schema != schema_ || prepared.text.size() > kLongestKeptText || PQstatus(conn_) != CONNECTION_OK) {
        Deallocate(prepared.name);
        return;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == prepared.text) {  // a second cursor on one text: keep the newer
            Deallocate(it->name);
            kept_.erase(it);
            break;
        }
    if (kept_.size() >= kKeptStatements) {
        std::string oldest = std::move(kept_.front().name);
        kept_.erase(kept_.begin());
        Deallocate(oldest);
    }
    kept_.push_back(std::move(prepared));
}

namespace {

bool Starts(const char* tag, const char* word) { return strncmp(tag, word, strlen(word)) == 0; }

}  // namespace

void PgConnection::Ran(const char* tag) {
    if (!tag)
        return;
    if (Starts(tag, "DISCARD") || Starts(tag, "DEALLOCATE")) {
        // The names may be gone; a DEALLOCATE of a missing one would fail
        // the transaction it runs in.
        kept_.clear();
        pendingDeallocate_.clear();
        ++discarded_;
        ++schema_;
    } else if (Starts(tag, "CREATE") || Starts(tag, "DROP") || Starts(tag, "ALTER") || Starts(tag, "ROLLBACK") ||
               Starts(tag, "SET") || Starts(tag, "RESET") || Starts(tag, "IMPORT") || Starts(tag, "GRANT") ||
               Starts(tag, "REVOKE")) {
        ++schema_;
    }
}

PGresult* PgConnection::PrepareDescribed(const std::string& name, const std::string& sql, ServerError& error) {
    if (!PQenterPipelineMode(conn_)) {
        error = VORDAD_PG_ERROR(conn_, nullptr);
        return nullptr;
    }
    bool sent = PQsendPrepare(conn_, name.c_str(), sql.c_str(), 0, nullptr) &&
                PQsendDescribePrepared(conn_, name.c_str()) && PQpipelineSync(conn_);
    if (!sent)
        error = VORDAD_PG_ERROR(conn_, nullptr);
    // The results: the parse's, the description's, the sync. A failed
    // parse aborts the description; the sync ends the implicit
    // transaction as a lone prepare's would.
    bool prepared = false;
    PGresult* description = nullptr;
    int step = 0;
    int nulls = 0;
    while (sent && PQstatus(conn_) == CONNECTION_OK) {
        PGresult* r = PQgetResult(conn_);
        if (!r) {
            if (++nulls > 3)
                break;
            continue;
        }
        nulls = 0;
        ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            break;
        }
        if (status == PGRES_COMMAND_OK && step == 0)
            prepared = true;
        else if (status == PGRES_COMMAND_OK && step == 1 && error.Empty()) {
            description = r;
            r = nullptr;
        } else if (status != PGRES_PIPELINE_ABORTED && error.Empty())
            error = VORDAD_PG_ERROR(conn_, r);
        PQclear(r);
        ++step;
    }
    if (!description && error.Empty())
        error = VORDAD_PG_ERROR(conn_, nullptr);
    if (PQstatus(conn_) == CONNECTION_OK)
        PQexitPipelineMode(conn_);
    if (!description && prepared)
        Deallocate(name);
    return description;
}

std::unique_ptr<BackendStatement> PgConnection::Prepare(const std::string& text, ServerError& error) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        if (it->text == text) {
            PgPrepared prepared = std::move(*it);
            kept_.erase(it);
            if (prepared.schema == schema_)
                return std::make_unique<PgStatement>(*this, std::move(prepared));
            Deallocate(prepared.name);  // described before the schema changed
            break;
        }
    PlaceholderText sql = TranslatePlaceholders(text);
    if (!sql.hasStatement) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    Quiesce();
    DeallocatePending();
    PgPrepared prepared;
    prepared.text = text;
    prepared.name = "vordo_" + std::to_string(++statementCounter_);
    prepared.schema = schema_;
    prepared.discarded = discarded_;
    PGresult* d = PrepareDescribed(prepared.name, sql.sql, error);
    if (!d)
        return nullptr;
    int fields = PQnfields(d);
    prepared.columns.resize(static_cast<size_t>(fields));
    prepared.types.resize(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        ColumnType& c = prepared.columns[static_cast<size_t>(i)];
        c.name = PQfname(d, i);
        prepared.types[static_cast<size_t>(i)] = PQftype(d, i);
        DescribePgType(PQftype(d, i), PQfmod(d, i), c);
    }
    DescribeOrigins(*this, d, prepared.columns);
    prepared.parameters = static_cast<unsigned>(PQnparams(d));
    for (int i = 0; i < PQnparams(d); ++i)
        prepared.parameterTypes.push_back(PQparamtype(d, i));
    PQclear(d);
    return std::make_unique<PgStatement>(*this, std::move(prepared));
}

}  // namespace vordad
