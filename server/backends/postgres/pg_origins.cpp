#include "backends/postgres/pg_origins.h"

#include <cstdlib>
#include <set>

namespace vordad {

#define VORDAD_ORIGIN_COLUMNS                                         \
    "SELECT a.attrelid, a.attnum, c.relname, n.nspname, a.attnotnull" \
    " FROM pg_catalog.pg_attribute a"                                 \
    " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"               \
    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"

const char kOriginsByName[] = VORDAD_ORIGIN_COLUMNS
    " WHERE c.relname = ANY ($1::pg_catalog.name[]) AND a.attnum > 0 AND NOT a.attisdropped"
    " AND (n.nspname = ANY ($1::pg_catalog.name[]) OR pg_catalog.pg_table_is_visible(c.oid))";
const char kOriginsByTable[] = VORDAD_ORIGIN_COLUMNS " WHERE a.attrelid = ANY ($1::pg_catalog.oid[]) AND a.attnum > 0";

#undef VORDAD_ORIGIN_COLUMNS

std::string PgNameArray(const std::vector<std::string>& names) {
    std::string out = "{";
    for (const std::string& name : names) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (char c : name) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

std::string PgMissingTables(const PGresult* description, const PgOrigins& origins) {
    std::set<Oid> missing;
    for (int i = 0; i < PQnfields(description); ++i) {
        Oid table = PQftable(description, i);
        if (table != InvalidOid && !origins.count({table, PQftablecol(description, i)}))
            missing.insert(table);
    }
    if (missing.empty())
        return std::string();
    std::string out = "{";
    for (Oid table : missing)
        out += (out.size() > 1 ? "," : "") + std::to_string(table);
    return out + "}";
}

void ReadOrigins(const PGresult* rows, PgOrigins& origins) {
    for (int row = 0; row < PQntuples(rows); ++row) {
        Oid table = static_cast<Oid>(strtoul(PQgetvalue(rows, row, 0), nullptr, 10));
        int number = atoi(PQgetvalue(rows, row, 1));
        origins[{table, number}] =
            PgOrigin{PQgetvalue(rows, row, 2), PQgetvalue(rows, row, 3), PQgetvalue(rows, row, 4)[0] == 't'};
    }
}

void ApplyOrigins(const PGresult* description, const PgOrigins& origins, std::vector<ColumnType>& columns) {
    for (int i = 0; i < PQnfields(description) && static_cast<size_t>(i) < columns.size(); ++i) {
        auto it = origins.find({PQftable(description, i), PQftablecol(description, i)});
        if (it == origins.end())
            continue;
        ColumnType& c = columns[static_cast<size_t>(i)];
        c.table = it->second.table;
        c.owner = it->second.owner;
        c.nullability = it->second.notNull ? 0 : 1;
    }
}

}  // namespace vordad
