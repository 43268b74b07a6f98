// The results of the catalog requests, built from the schema the engine
// reports, with the ODBC 2.0 column names, order and SQL types.
#pragma once

#include <memory>
#include <string>

#include "backends/backend.h"
#include "catalog/row_set.h"

namespace vordad {

// The qualifier, owner and table arguments as the client sent them; empty
// text stands for a null argument. The engine has no qualifiers or owners:
// both columns are NULL, and an argument other than empty or all-% finds
// nothing.
struct CatalogNames {
    std::string qualifier;
    std::string owner;
    std::string table;
};

using CatalogResult = std::unique_ptr<RowSet>;

// table is a search pattern; types a list such as "TABLE,'VIEW'".
CatalogResult TablesResult(BackendConnection& db, const CatalogNames& names, const std::string& types,
                           ServerError& error);
// table and column are search patterns.
CatalogResult ColumnsResult(BackendConnection& db, const CatalogNames& names, const std::string& column,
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
CatalogResult ColumnPrivilegesResult(BackendConnection& db, const CatalogNames& names, const std::string& column,
                                     const std::string& grantee, ServerError& error);
// The procedure (in names.table) and the column are search patterns.
CatalogResult ProceduresResult(BackendConnection& db, const CatalogNames& names, ServerError& error);
CatalogResult ProcedureColumnsResult(BackendConnection& db, const CatalogNames& names, const std::string& column,
                                     ServerError& error);

// The table of exactly names.table, as the engine spells it: found false
// when there is none (or the qualifier or owner admits none).
bool FindTable(BackendConnection& db, const CatalogNames& names, SchemaTable& table, bool& found, ServerError& error);

// The pattern that matches exactly this name.
std::string ExactPattern(const std::string& name);
// Empty (a null argument) matches everything.
std::string PatternOrAll(const std::string& pattern);
// Whether a qualifier or owner argument lets any table through.
bool AdmitsEveryOwner(const std::string& argument);

// The description of a column as the engine declared it and keeps its
// values (the engine's fallback for a declaration without a known type
// name).
ColumnType DescribeSchemaColumn(const BackendConnection& db, const SchemaColumn& column);
// The declared type name without its sizes, or the name of the SQL type.
std::string TypeNameOf(const SchemaColumn& column, int16_t sqlType);

}  // namespace vordad
