// The catalog requests' view of the schema, read from PostgreSQL's system
// catalogs: tables and views on the search path, outside the system schemas.
#include <cstdlib>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

namespace {

// ODBC search patterns and LIKE share % and _ and the escape \.
const char kVisible[] =
    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " WHERE pg_catalog.pg_table_is_visible(c.oid)"
    " AND n.nspname NOT IN ('pg_catalog', 'information_schema')";

const std::string kTables = std::string("SELECT c.relname, c.relkind FROM pg_catalog.pg_class c") + kVisible +
                            " AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                            " AND c.relname ILIKE $1 ESCAPE '\\'"
                            " ORDER BY c.relname";

const std::string kColumns =
    std::string(
        "SELECT c.relname, a.attname, a.atttypid, a.atttypmod, a.attnotnull,"
        " COALESCE((SELECT k.o FROM pg_catalog.pg_index i"
        "   CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY AS k(n, o)"
        "   WHERE i.indrelid = c.oid AND i.indisprimary AND k.n = a.attnum), 0),"
        " t.typtype, t.typbasetype, t.typtypmod"
        " FROM pg_catalog.pg_attribute a"
        " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
        " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid") +
    kVisible +
    " AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND a.attnum > 0 AND NOT a.attisdropped"
    " AND c.relname ILIKE $1 ESCAPE '\\' AND a.attname ILIKE $2 ESCAPE '\\'"
    " ORDER BY c.relname, a.attnum";

// One row per key column of each index; expressions have no name.
const std::string kIndexes =
    std::string(
        "SELECT ic.relname, i.indisunique, i.indpred IS NOT NULL, k.o, COALESCE(a.attname, ''),"
        " (i.indoption[k.o - 1]::pg_catalog.int4 & 1) = 1"
        " FROM pg_catalog.pg_index i"
        " JOIN pg_catalog.pg_class c ON c.oid = i.indrelid"
        " JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid"
        " CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY AS k(n, o)"
        " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.n") +
    kVisible +
    " AND pg_catalog.lower(c.relname) = pg_catalog.lower($1) AND k.o <= i.indnkeyatts"
    " ORDER BY ic.relname, k.o";

bool Flag(const PGresult* r, int row, int column) { return PQgetvalue(r, row, column)[0] == 't'; }
long Number(const PGresult* r, int row, int column) { return strtol(PQgetvalue(r, row, column), nullptr, 10); }

}  // namespace

bool PgConnection::Tables(const std::string& pattern, std::vector<SchemaTable>& out, ServerError& error) {
    PGresult* r = Query(kTables.c_str(), {pattern.c_str()}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        char kind = PQgetvalue(r, row, 1)[0];
        out.push_back(SchemaTable{PQgetvalue(r, row, 0), kind == 'v' || kind == 'm' ? "VIEW" : "TABLE", false});
    }
    PQclear(r);
    return true;
}

bool PgConnection::Columns(const std::string& tablePattern, const std::string& columnPattern,
                           std::vector<SchemaColumn>& out, ServerError& error) {
    PGresult* r = Query(kColumns.c_str(), {tablePattern.c_str(), columnPattern.c_str()}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        Oid type = static_cast<Oid>(strtoul(PQgetvalue(r, row, 2), nullptr, 10));
        int typmod = static_cast<int>(Number(r, row, 3));
        // A domain is described as its base type, as results are.
        if (PQgetvalue(r, row, 6)[0] == 'd') {
            type = static_cast<Oid>(strtoul(PQgetvalue(r, row, 7), nullptr, 10));
            typmod = static_cast<int>(Number(r, row, 8));
        }
        SchemaColumn c;
        c.table = PQgetvalue(r, row, 0);
        c.name = PQgetvalue(r, row, 1);
        c.declared = PgDeclaredType(type, typmod);
        c.notNull = Flag(r, row, 4);
        c.keyPosition = static_cast<unsigned>(Number(r, row, 5));
        out.push_back(std::move(c));
    }
    PQclear(r);
    return true;
}

bool PgConnection::Indexes(const std::string& table, std::vector<SchemaIndex>& out, ServerError& error) {
    PGresult* r = Query(kIndexes.c_str(), {table.c_str()}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        if (Number(r, row, 3) == 1) {
            SchemaIndex index;
            index.name = PQgetvalue(r, row, 0);
            index.unique = Flag(r, row, 1);
            index.partial = Flag(r, row, 2);
            out.push_back(std::move(index));
        }
        if (out.empty())
            break;
        out.back().columns.push_back(PQgetvalue(r, row, 4));
        out.back().descending.push_back(Flag(r, row, 5));
    }
    PQclear(r);
    return true;
}

}  // namespace vordad
