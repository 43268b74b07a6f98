// Where the columns of a result come from (table, schema, NOT NULL), read
// from the system catalogs. The look-up by name rides in the pipeline of a
// statement's first run, before PostgreSQL has told which tables it reads;
// the look-up by table oid serves what the names missed.
#pragma once

#include <libpq-fe.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "values/column_type.h"

namespace vordad {

struct PgOrigin {
    std::string table, owner;
    bool notNull = false;
};

// By table oid and column number.
using PgOrigins = std::map<std::pair<Oid, int>, PgOrigin>;

// The columns of the relations of these names that the search path shows
// or that lie in a schema of one of these names (a text's "s.t"), not the
// namesakes of every schema; parameter $1 is a name[] literal (PgNameArray). Reads only catalogs and fails on no
// input, so that it can share a transaction with the client's statement.
extern const char kOriginsByName[];
// The columns of the tables of an oid[] literal ("{16384,16390}").
extern const char kOriginsByTable[];

// The array literal of names, every element quoted.
std::string PgNameArray(const std::vector<std::string>& names);
// The tables of the description's columns not in origins, as an oid[]
// literal; empty when there are none.
std::string PgMissingTables(const PGresult* description, const PgOrigins& origins);

// Adds the rows of either query to origins.
void ReadOrigins(const PGresult* rows, PgOrigins& origins);
// Fills table, owner and nullability of the description's plain table
// columns found in origins; the others stay unknown.
void ApplyOrigins(const PGresult* description, const PgOrigins& origins, std::vector<ColumnType>& columns);

}  // namespace vordad
