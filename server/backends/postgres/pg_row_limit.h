// The size check of a row as libpq hands it over, before vordad copies it:
// libpq has received the row whole by then (nothing stops it), but vordad
// makes no copies of one that no reply could carry.
#pragma once

#include <cstdint>

#include <libpq-fe.h>

#include "errors/error_record.h"

namespace vordad {

// True, with the record in error, when the text forms of the one row in
// result together exceed what a value limit of valueLimit bytes can come
// from: twice the limit, since bytea arrives as hex text.
bool PgRowTooLarge(const PGresult* result, uint32_t valueLimit, ServerError& error);

}  // namespace vordad
