// The results of the catalog requests, built from the schema the engine
// reports, with the ODBC 2.0 column names, order and SQL types.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "catalog/row_set.h"

namespace vordad {

// One text argument of a catalog request. A client that takes
// catalog-nulls marks the arguments the application passed as null; from
// any other client an empty text may be either, and matches everything as
// a null argument does.
struct CatalogArg {
    std::string text;
    bool null = false;      // marked null: matches everything
    bool unmarked = false;  // empty text from a client that marks nothing

    // Null, or empty from a client that marks nothing.
    bool All() const { return null || unmarked; }
    // Empty text: the enumerations' "empty string" (from a client that
    // marks nothing, a null argument too).
    bool Blank() const { return !null && text.empty(); }
    // Empty text marked as not null: as a pattern it matches no name, as an
    // owner it names the objects without one.
    bool EmptyNotNull() const { return Blank() && !unmarked; }
};

// The qualifier, owner and table arguments. Qualifiers are NULL (the
// database is the data source): every qualifier argument that is null,
// empty or all-% lets everything through, any other nothing. Owners are
// the engine's schemas (none on an engine without them).
struct CatalogNames {
    CatalogArg qualifier;
    CatalogArg owner;
    CatalogArg table;
};

using CatalogResult = std::unique_ptr<RowSet>;

// owner and table are search patterns; types a list such as "TABLE,'VIEW'".
CatalogResult TablesResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& types,
                           ServerError& error);
// owner, table and column are search patterns.
CatalogResult ColumnsResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& column,
                            ServerError& error);
// table is a search pattern; grantee the session's user.
CatalogResult TablePrivilegesResult(BackendConnection& db, const CatalogNames& names, const std::string& grantee,
                                    ServerError& error);
// table is a name, not a pattern.
CatalogResult StatisticsResult(BackendConnection& db, const CatalogNames& names, int32_t unique, int32_t accuracy,
                               ServerError& error);
CatalogResult SpecialColumnsResult(BackendConnection& db, int32_t columnType, const CatalogNames& names, int32_t scope,
                                   int32_t nullable, ServerError& error);

// The catalogs extension. table is a name, not a pattern.
CatalogResult PrimaryKeysResult(BackendConnection& db, const CatalogNames& names, ServerError& error);
// Either table may be empty (any table), not both.
CatalogResult ForeignKeysResult(BackendConnection& db, const CatalogNames& referenced, const CatalogNames& referencing,
                                ServerError& error);
// table is a name; column a search pattern; grantee the session's user.
CatalogResult ColumnPrivilegesResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& column,
                                     const std::string& grantee, ServerError& error);
// The owner, the procedure (in names.table) and the column are search
// patterns.
CatalogResult ProceduresResult(BackendConnection& db, const CatalogNames& names, ServerError& error);
CatalogResult ProcedureColumnsResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& column,
                                     ServerError& error);

// The table of exactly names.table (in the schema of exactly names.owner;
// with a null owner the one an unqualified name finds, else the first by
// schema), as the engine spells it: found false when there is none (or the
// qualifier or owner admits none).
bool FindTable(BackendConnection& db, const CatalogNames& names, SchemaTable& table, bool& found, ServerError& error);

// The pattern that matches exactly this name.
std::string ExactPattern(const std::string& name);
// A pattern argument as the engine's pattern: null (or unmarked empty)
// matches everything. False for an empty pattern, which matches no name.
bool PatternOf(const CatalogArg& argument, std::string& pattern);
// Whether a qualifier argument lets any table through.
bool AdmitsEveryQualifier(const CatalogArg& argument);
// The schemas an owner argument reads: a search pattern, or with exact an
// exact name. Null, unmarked empty and all-% read every schema.
SchemaFilter OwnerFilter(const CatalogArg& owner, bool exact);
// The filter of exactly one schema the engine named (empty: the engine has
// none).
SchemaFilter SchemaOf(const std::string& schema);

// The description of a column as the engine declared it and keeps its
// values (the engine's fallback for a declaration without a known type
// name).
ColumnType DescribeSchemaColumn(const BackendConnection& db, const SchemaColumn& column);
// The declared type name without its sizes, or the name of the SQL type.
std::string TypeNameOf(const SchemaColumn& column, int16_t sqlType);

}  // namespace vordad
