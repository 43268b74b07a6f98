#include "backends/postgres/pg_connection.h"

#include <cstdlib>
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

std::unique_ptr<BackendStatement> PgConnection::Prepare(const std::string& text, ServerError& error) {
    PlaceholderText sql = TranslatePlaceholders(text);
    if (!sql.hasStatement) {
        error = VORDAD_ERROR(States::kSyntaxError, 0, "the statement text holds no SQL statement");
        return nullptr;
    }
    Quiesce();
    DeallocatePending();
    std::string name = "vordo_" + std::to_string(++statementCounter_);
    PGresult* r = PQprepare(conn_, name.c_str(), sql.sql.c_str(), 0, nullptr);
    bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        error = VORDAD_PG_ERROR(conn_, r);
    PQclear(r);
    if (!ok)
        return nullptr;
    PGresult* d = PQdescribePrepared(conn_, name.c_str());
    if (!d || PQresultStatus(d) != PGRES_COMMAND_OK) {
        error = VORDAD_PG_ERROR(conn_, d);
        PQclear(d);
        Deallocate(name);
        return nullptr;
    }
    int fields = PQnfields(d);
    std::vector<ColumnType> columns(static_cast<size_t>(fields));
    std::vector<Oid> types(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) {
        ColumnType& c = columns[static_cast<size_t>(i)];
        c.name = PQfname(d, i);
        types[static_cast<size_t>(i)] = PQftype(d, i);
        DescribePgType(PQftype(d, i), PQfmod(d, i), c);
    }
    DescribeOrigins(*this, d, columns);
    unsigned parameters = static_cast<unsigned>(PQnparams(d));
    PQclear(d);
    return std::make_unique<PgStatement>(*this, std::move(name), parameters, std::move(columns), std::move(types));
}

}  // namespace vordad
