// The conversion of a bound parameter from its C type into the bytes the
// server receives for its SQL type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error_data.h"
#include "types/bound_parameter.h"

namespace vordo {

// Rebuilds p's converted value, length and NULL flag from its current value
// and length pointer. nativeLengths: the connection's 13 lengths, indexed by
// NL_BIGINT..NL_TINYINT. On failure a record is queued on stmt (SQL_ERROR),
// and p holds no converted value, so nothing stale can be sent.
bool ConvertParameter(BoundParameter& p, HandleObject& stmt, const uint16_t* nativeLengths);

// The distance between two values of p in an array of parameter sets: the
// C type's own size for a fixed-size value, else the bound buffer length.
size_t ParameterElementSize(const BoundParameter& p);

// The wide character SQL types of ODBC 3 applications as their narrow
// forms: the server stores all text as UTF-8. Other types unchanged.
SQLSMALLINT NarrowSqlType(SQLSMALLINT sqlType);

// Bytes of a wide text before its NUL unit, at most limit (rounded down to
// whole units).
size_t WideTextBytes(const void* text, size_t limit);

}  // namespace vordo
