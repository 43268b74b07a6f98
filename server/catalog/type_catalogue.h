// The type catalogue: the ODBC 2.0 type information result for every type
// the server serves.
#pragma once

#include "catalog/catalog.h"

namespace vordad {

// The rows of one SQL type, or of all (0). The type codes of ODBC 3
// (dates and times, wide characters) stand for their ODBC 2.0 types; an
// unknown code is an error. TIMESTAMP's size and scales are those the
// connection's engine keeps.
// wide: for a client that reads text as wide (the wide-types request),
// the character types are listed again as the wide ones (SQL_WCHAR,
// SQL_WVARCHAR, SQL_WLONGVARCHAR) ahead of the others, and a wide code
// asks for those rows.
CatalogResult TypeCatalogueResult(const BackendConnection& connection, int32_t sqlType, ServerError& error,
                                  bool wide = false);

// The ODBC 2.0 type an ODBC 3 type code stands for; other codes unchanged.
int32_t Odbc2TypeOf(int32_t sqlType);

}  // namespace vordad
