// The catalog requests' view of the schema, read from PostgreSQL's system
// catalogs: its schemas are the owners.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backends/postgres/pg_connection.h"
#include "backends/postgres/pg_types.h"

namespace vordad {

namespace {

// ODBC search patterns and LIKE share % and _ and the escape \.
//
// The schemas a filter reads, with $p its name pattern and $k true when the
// system schemas are read too (a filter that names schemas): never another
// session's temporary schema, nor one the session may not use.
std::string InSchemas(int p, int k) {
    // p and k are parameter numbers and must match the places of the pattern and the keep flag in
    // the list given to Query: InSchemas(2, 3) reads $2 and $3. The text starts with AND and uses
    // the alias n, so it has to follow a condition in a query that reads pg_namespace as n.
    std::string pattern = "$" + std::to_string(p), keep = "$" + std::to_string(k);
    // The doubled backslashes reach PostgreSQL as single ones, so the underscores match only
    // themselves: a schema named pgxtemp1 is not taken for a temporary one. The session's own
    // temporary schema passes that test by its oid, though its name fits the pattern.
    return " AND n.nspname ILIKE " + pattern +
           " ESCAPE '\\'"
           " AND (" +
           keep +
           "::pg_catalog.bool OR (n.nspname NOT IN ('pg_catalog', 'information_schema')"
           " AND n.nspname NOT LIKE 'pg\\_toast%'))"
           " AND (n.nspname NOT LIKE 'pg\\_temp\\_%' OR n.oid = pg_catalog.pg_my_temp_schema())"
           " AND pg_catalog.has_schema_privilege(n.oid, 'USAGE')";
}

// A filter's pattern and whether it keeps the system schemas, as the
// parameters of InSchemas.
struct SchemaParameters {
    // A filter of another kind than Matching gets % and f, which leaves out the system schemas.
    // Unnamed would get the same values, so the methods that take a filter return before building
    // this. Callers pass pattern.c_str() to Query, so the object must live through that call.
    explicit SchemaParameters(const SchemaFilter& f)
        : pattern(f.kind == SchemaFilter::Kind::Matching ? f.pattern : "%"),
          keep(f.kind == SchemaFilter::Kind::Matching ? "t" : "f") {}
    std::string pattern;
    const char* keep;
};

// Ordinary and partitioned tables, views, materialized views and foreign tables; indexes and
// sequences, which pg_class holds as well, stay out.
const char kRelations[] = " AND c.relkind IN ('r', 'p', 'v', 'm', 'f')";

// Tables reads the result by column number, so a change to the select list must be made there too.
// $1 is the table pattern; InSchemas adds $2 and $3.
const std::string kTables =
    "SELECT c.relname, c.relkind, n.nspname, pg_catalog.pg_table_is_visible(c.oid)"
    " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " WHERE c.relname ILIKE $1 ESCAPE '\\'" +
    std::string(kRelations) + InSchemas(2, 3) + " ORDER BY n.nspname, c.relname";

// The subquery gives a column's place in the primary key, counted from 1 by WITH ORDINALITY;
// COALESCE makes it 0 outside the key. For a key on columns 3 and 1 in that order, column 3 gets 1
// and column 1 gets 2. System columns have negative numbers and dropped ones keep their row in
// pg_attribute, hence the two conditions on a.
const std::string kColumns =
    "SELECT c.relname, a.attname, a.atttypid, a.atttypmod, a.attnotnull,"
    " COALESCE((SELECT k.o FROM pg_catalog.pg_index i"
    "   CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY AS k(n, o)"
    "   WHERE i.indrelid = c.oid AND i.indisprimary AND k.n = a.attnum), 0),"
    " t.typtype, t.typbasetype, t.typtypmod, n.nspname"
    " FROM pg_catalog.pg_attribute a"
    " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
    " WHERE a.attnum > 0 AND NOT a.attisdropped"
    " AND c.relname ILIKE $1 ESCAPE '\\' AND a.attname ILIKE $2 ESCAPE '\\'" +
    std::string(kRelations) + InSchemas(3, 4) + " ORDER BY n.nspname, c.relname, a.attnum";

// A table named without its schema is the one an unqualified name finds,
// outside the system schemas.
const char kTableOfSchema[] =
    " AND CASE WHEN $1 = '' THEN pg_catalog.pg_table_is_visible(c.oid)"
    " AND n.nspname NOT IN ('pg_catalog', 'information_schema') ELSE n.nspname = $1 END";

// One row per key column of each index; expressions have no name.
const std::string kIndexes =
    std::string(
        "SELECT ic.relname, i.indisunique, i.indpred IS NOT NULL, k.o, COALESCE(a.attname, ''),"
        " (i.indoption[k.o - 1]::pg_catalog.int4 & 1) = 1, i.indisprimary"
        " FROM pg_catalog.pg_index i"
        " JOIN pg_catalog.pg_class c ON c.oid = i.indrelid"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid"
        " CROSS JOIN LATERAL pg_catalog.unnest(i.indkey::pg_catalog.int2[]) WITH ORDINALITY AS k(n, o)"
        " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.n"
        " WHERE pg_catalog.lower(c.relname) = pg_catalog.lower($2) AND k.o <= i.indnkeyatts") +
    kTableOfSchema + " ORDER BY ic.relname, k.o";

// One row per column pair of each foreign key; the referenced key is the
// unique or primary constraint of its index. A side not named is any
// table of a schema the session may use.
const std::string kForeignKeys =
    "SELECT con.conname, fc.relname, pc.relname, fa.attname, pa.attname, con.confupdtype, con.confdeltype,"
    " COALESCE((SELECT k.conname FROM pg_catalog.pg_constraint k WHERE k.conrelid = con.confrelid"
    "   AND k.conindid = con.conindid AND k.contype IN ('p', 'u') LIMIT 1), ''), fn.nspname, pn.nspname"
    " FROM pg_catalog.pg_constraint con"
    " JOIN pg_catalog.pg_class fc ON fc.oid = con.conrelid"
    " JOIN pg_catalog.pg_namespace fn ON fn.oid = fc.relnamespace"
    " JOIN pg_catalog.pg_class pc ON pc.oid = con.confrelid"
    " JOIN pg_catalog.pg_namespace pn ON pn.oid = pc.relnamespace"
    " CROSS JOIN LATERAL ROWS FROM (pg_catalog.unnest(con.conkey), pg_catalog.unnest(con.confkey))"
    "   WITH ORDINALITY AS k(f, p, o)"
    " JOIN pg_catalog.pg_attribute fa ON fa.attrelid = con.conrelid AND fa.attnum = k.f"
    " JOIN pg_catalog.pg_attribute pa ON pa.attrelid = con.confrelid AND pa.attnum = k.p"
    " WHERE con.contype = 'f'"
    " AND pg_catalog.has_schema_privilege(fn.oid, 'USAGE') AND pg_catalog.has_schema_privilege(pn.oid, 'USAGE')"
    " AND ($2 = '' OR pg_catalog.lower(pc.relname) = pg_catalog.lower($2) AND CASE WHEN $1 = ''"
    "   THEN pg_catalog.pg_table_is_visible(pc.oid) ELSE pn.nspname = $1 END)"
    " AND ($4 = '' OR pg_catalog.lower(fc.relname) = pg_catalog.lower($4) AND CASE WHEN $3 = ''"
    "   THEN pg_catalog.pg_table_is_visible(fc.oid) ELSE fn.nspname = $3 END)"
    " ORDER BY fn.nspname, fc.relname, con.conname, k.o";

// Functions and procedures; aggregates and window functions are not called
// as procedures.
const std::string kProcedures =
    "SELECT p.oid, p.proname, p.prokind, p.prorettype, p.proretset,"
    " COALESCE(p.proallargtypes, p.proargtypes::pg_catalog.oid[]),"
    " COALESCE(p.proargmodes, pg_catalog.array_fill('i'::\"char\", ARRAY[p.pronargs::pg_catalog.int4])),"
    " COALESCE(p.proargnames, ARRAY[]::pg_catalog.text[]), n.nspname"
    " FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace"
    " WHERE p.prokind IN ('f', 'p') AND p.proname ILIKE $1 ESCAPE '\\'" +
    InSchemas(2, 3) + " ORDER BY n.nspname, p.proname, p.oid";

// WHERE true is there because the text of InSchemas starts with AND.
const std::string kSchemas =
    "SELECT n.nspname FROM pg_catalog.pg_namespace n WHERE true" + InSchemas(1, 2) + " ORDER BY n.nspname";

// The letters are those of confupdtype and confdeltype in pg_constraint; 'a', PostgreSQL's no
// action, falls to the default.
const char* Rule(char code) {
    switch (code) {
    case 'c': return "CASCADE";
    case 'r': return "RESTRICT";
    case 'n': return "SET NULL";
    case 'd': return "SET DEFAULT";
    default: return "NO ACTION";
    }
}

// The elements of a one-dimensional array in PostgreSQL's text form
// ("{a,b}", "{\"x y\",NULL}", "[0:1]={a,b}"); a NULL element is empty.
std::vector<std::string> ArrayItems(const char* text) {
    std::vector<std::string> items;
    const char* p = text;
    // PostgreSQL writes the bounds when an array does not start at 1, as with proargtypes, an
    // oidvector that counts from 0. If no brace follows them, p moves to the end of the text and
    // the result is empty.
    if (*p == '[') {
        const char* brace = strchr(p, '{');
        p = brace ? brace : p + strlen(p);
    }
    if (*p != '{')
        return items;
    ++p;
    while (*p && *p != '}') {
        std::string item;
        // A quoted element ends at the next quote that has no escaping backslash; the character
        // after a backslash is taken as it stands, so "a\"b" gives a"b.
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p) {
                if (*p == '\\' && p[1])
                    ++p;
                item += *p;
            }
            if (*p == '"')
                ++p;
        } else {
            while (*p && *p != ',' && *p != '}')
                item += *p++;
            // This NULL was unquoted and so means a null; a quoted "NULL" is text and took the
            // branch above.
            if (item == "NULL")
                item.clear();
        }
        // Empty elements are added too, so that positions still agree between the arrays
        // Procedures reads side by side.
        items.push_back(std::move(item));
        if (*p == ',')
            ++p;
    }
    return items;
}

int16_t ArgumentType(const std::string& mode) {
    switch (mode.empty() ? 'i' : mode[0]) {
    case 'o': return 4;  // SQL_PARAM_OUTPUT
    case 'b': return 2;  // SQL_PARAM_INPUT_OUTPUT
    case 't': return 3;  // SQL_RESULT_COL: a column of a returned table
    case 'v': return 1;  // a variadic argument is an input
    default: return 1;   // SQL_PARAM_INPUT
    }
}

// PostgreSQL's text form of a boolean is t or f. For a null PQgetvalue gives an empty string,
// whose first character is the terminator, so a null reads as false.
bool Flag(const PGresult* r, int row, int column) { return PQgetvalue(r, row, column)[0] == 't'; }
long Number(const PGresult* r, int row, int column) { return strtol(PQgetvalue(r, row, column), nullptr, 10); }

}  // namespace

bool PgConnection::Tables(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaTable>& out,
                          ServerError& error) {
    if (schemas.kind == SchemaFilter::Kind::Unnamed)
        return true;  // every object of PostgreSQL has a schema
    SchemaParameters in(schemas);
    PGresult* r = Query(kTables.c_str(), {pattern.c_str(), in.pattern.c_str(), in.keep}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        char kind = PQgetvalue(r, row, 1)[0];
        out.push_back(SchemaTable{PQgetvalue(r, row, 0), kind == 'v' || kind == 'm' ? "VIEW" : "TABLE", false,
                                  PQgetvalue(r, row, 2), Flag(r, row, 3)});
    }
    PQclear(r);
    return true;
}

bool PgConnection::Columns(const SchemaFilter& schemas, const std::string& tablePattern,
                           const std::string& columnPattern, std::vector<SchemaColumn>& out, ServerError& error) {
    if (schemas.kind == SchemaFilter::Kind::Unnamed)
        return true;
    SchemaParameters in(schemas);
    PGresult* r =
        Query(kColumns.c_str(), {tablePattern.c_str(), columnPattern.c_str(), in.pattern.c_str(), in.keep}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        // strtoul and not Number: an OID is unsigned and can exceed 2147483647, the largest value
        // of a 32-bit long.
        Oid type = static_cast<Oid>(strtoul(PQgetvalue(r, row, 2), nullptr, 10));
        int typmod = static_cast<int>(Number(r, row, 3));
        // A domain is described as its base type, as results are.
        if (PQgetvalue(r, row, 6)[0] == 'd') {
            // The modifier has to come from the domain as well, since the column's own is -1: for
            // a domain over varchar(20) typtypmod is 24, the length plus 4.
            type = static_cast<Oid>(strtoul(PQgetvalue(r, row, 7), nullptr, 10));
            typmod = static_cast<int>(Number(r, row, 8));
        }
        SchemaColumn c;
        c.schema = PQgetvalue(r, row, 9);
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

bool PgConnection::Indexes(const std::string& schema, const std::string& table, std::vector<SchemaIndex>& out,
                           ServerError& error) {
    PGresult* r = Query(kIndexes.c_str(), {schema.c_str(), table.c_str()}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        // Rows come by index name and then key position, so position 1 opens a new index and later
        // ones add to it: an index on (a, b DESC) gives two rows and one entry, with columns a, b
        // and descending false, true.
        if (Number(r, row, 3) == 1) {
            SchemaIndex index;
            index.name = PQgetvalue(r, row, 0);
            index.unique = Flag(r, row, 1);
            index.partial = Flag(r, row, 2);
            index.primary = Flag(r, row, 6);
            out.push_back(std::move(index));
        }
        if (out.empty())
            break;
        // The two lists grow together, so the same subscript in both means the same key column; an
        // expression adds an empty name to keep them in step.
        out.back().columns.push_back(PQgetvalue(r, row, 4));
        out.back().descending.push_back(Flag(r, row, 5));
    }
    PQclear(r);
    return true;
}

bool PgConnection::ForeignKeys(const std::string& referencedSchema, const std::string& referenced,
                               const std::string& schema, const std::string& table, std::vector<SchemaForeignKey>& out,
                               ServerError& error) {
    // The order here is that of $1 to $4: the referenced side first, then the referencing one. An
    // empty table name lifts the condition on its side, and the schema given with it is then
    // ignored.
    PGresult* r = Query(kForeignKeys.c_str(),
                        {referencedSchema.c_str(), referenced.c_str(), schema.c_str(), table.c_str()}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        std::string name = PQgetvalue(r, row, 0);
        std::string from = PQgetvalue(r, row, 1);
        std::string fromSchema = PQgetvalue(r, row, 8);
        // Constraint names of foreign keys are unique per table and not per schema, so all three
        // are compared. Looking at the last entry is enough because the query sorts by the same
        // three: a key of two columns arrives as two neighbouring rows and becomes one entry.
        if (out.empty() || out.back().name != name || out.back().table != from || out.back().schema != fromSchema) {
            SchemaForeignKey key;
            key.name = name;
            key.schema = fromSchema;
            key.table = from;
            key.referencedSchema = PQgetvalue(r, row, 9);
            key.referenced = PQgetvalue(r, row, 2);
            key.onUpdate = Rule(PQgetvalue(r, row, 5)[0]);
            key.onDelete = Rule(PQgetvalue(r, row, 6)[0]);
            // Empty when the key refers to a unique index that no constraint stands behind, which
            // PostgreSQL allows.
            key.referencedKey = PQgetvalue(r, row, 7);
            out.push_back(std::move(key));
        }
        out.back().columns.push_back(PQgetvalue(r, row, 3));
        out.back().referencedColumns.push_back(PQgetvalue(r, row, 4));
    }
    PQclear(r);
    return true;
}

bool PgConnection::Procedures(const SchemaFilter& schemas, const std::string& pattern,
                              std::vector<SchemaProcedure>& out, ServerError& error) {
    if (schemas.kind == SchemaFilter::Kind::Unnamed)
        return true;
    SchemaParameters in(schemas);
    PGresult* r = Query(kProcedures.c_str(), {pattern.c_str(), in.pattern.c_str(), in.keep}, error);
    if (!r)
        return false;
    for (int row = 0; row < PQntuples(r); ++row) {
        SchemaProcedure procedure;
        procedure.schema = PQgetvalue(r, row, 8);
        procedure.name = PQgetvalue(r, row, 1);
        Oid returns = static_cast<Oid>(strtoul(PQgetvalue(r, row, 3), nullptr, 10));
        // The three arrays run in parallel: element i of each is the same argument. proallargtypes
        // is null when there are only inputs, and the query then takes proargtypes, with a mode i
        // for each.
        std::vector<std::string> types = ArrayItems(PQgetvalue(r, row, 5));
        std::vector<std::string> modes = ArrayItems(PQgetvalue(r, row, 6));
        std::vector<std::string> names = ArrayItems(PQgetvalue(r, row, 7));
        bool returnsTable = false;
        // For f(a int, OUT b int) the modes are i and o, so b describes the result and no separate
        // return value is listed.
        for (const std::string& mode : modes)
            returnsTable = returnsTable || mode == "t" || mode == "o" || mode == "b";
        // A function's value, unless its output arguments or table columns
        // describe what it returns; a procedure returns nothing.
        procedure.returnsValue = PQgetvalue(r, row, 2)[0] == 'f' && returns != 2278 && !returnsTable;
        // The return value goes in front of the arguments, with no name. The modifier is -1
        // because PostgreSQL does not keep one for arguments or return types.
        if (procedure.returnsValue)
            procedure.columns.push_back({"", 5, PgDeclaredType(returns, -1)});
        // types sets the count; when no argument is named the query gives an empty names array,
        // and each name is then empty.
        for (size_t i = 0; i < types.size(); ++i) {
            Oid type = static_cast<Oid>(strtoul(types[i].c_str(), nullptr, 10));
            procedure.columns.push_back({i < names.size() ? names[i] : std::string(),
                                         ArgumentType(i < modes.size() ? modes[i] : std::string()),
                                         PgDeclaredType(type, -1)});
        }
        out.push_back(std::move(procedure));
    }
    PQclear(r);
    return true;
}

bool PgConnection::Schemas(std::vector<std::string>& out, ServerError& error) {
    // The braces make this a variable; with parentheses the line would declare a function.
    SchemaParameters in{SchemaFilter()};
    PGresult* r = Query(kSchemas.c_str(), {in.pattern.c_str(), in.keep}, error);
    if (!r)
        return false;
    // The names are copied into out's strings before PQclear frees the memory PQgetvalue points
    // into.
    for (int row = 0; row < PQntuples(r); ++row)
        out.push_back(PQgetvalue(r, row, 0));
    PQclear(r);
    return true;
}

}  // namespace vordad
