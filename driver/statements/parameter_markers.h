// The parameter markers of an SQL text, counted for SQLNumParams when the
// application has bound nothing yet: ODBC 3 applications (pyodbc, PHP's
// odbc_prepare) prepare first and bind as many values as markers reported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

// '?' outside quoted literals and identifiers ('...', "...", doubled quotes
// included) and comments (-- to the line end, /* ... */); at most 65535.
uint16_t CountParameterMarkers(const char* text, size_t length);

}  // namespace vordo
