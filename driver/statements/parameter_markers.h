// The parameter markers of an SQL text: counted for SQLNumParams when the
// application has bound nothing yet (ODBC 3 applications such as pyodbc and
// PHP's odbc_prepare prepare first and bind as many values as markers
// reported), and bounding the parameters an execution sends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vordo {

// No binding is left out: parameter numbers are 16-bit.
inline constexpr uint16_t kEveryParameter = UINT16_MAX;

// '?' outside quoted literals and identifiers ('...', "...", doubled quotes
// included) and comments (-- to the line end, /* ... */); at most 65535.
uint16_t CountParameterMarkers(const char* text, size_t length);

// The highest parameter number the text's markers name: its '?' count,
// or kEveryParameter where the engine may read more markers than that
// count: markers it numbers in a form of its own (?NNN, :name, @name,
// $name, $n), a dollar quote, a quote that does not close, a comment
// inside a comment. Bindings above it belong to no marker of the text.
uint16_t HighestMarkedParameter(const char* text, size_t length);

}  // namespace vordo
