/*
 * Adds up the text lengths of row 0 and compares them with a bound in 64-bit arithmetic, where
 * doubling the 32-bit limit cannot wrap.
 */
#include "backends/postgres/pg_row_limit.h"

namespace vordad {

bool PgRowTooLarge(const PGresult* result, uint32_t valueLimit, ServerError& error) {
    uint64_t size = 0;
    int n = PQnfields(result);
    for (int i = 0; i < n; ++i)
        size += static_cast<uint64_t>(PQgetlength(result, 0, i));
    // Hex text takes two digits a byte and a two-character prefix a field: limit 100 with 3 fields
    // allows 206 bytes and refuses 207.
    uint64_t most = 2 * static_cast<uint64_t>(valueLimit) + 2 * static_cast<uint64_t>(n);
    if (size <= most)
        return false;
    error = VORDAD_ERRORF(States::kGeneralError, 0,
                          "a row of %llu bytes from PostgreSQL is larger than the %lu bytes a reply may hold",
                          static_cast<unsigned long long>(size), static_cast<unsigned long>(valueLimit));
    return true;
}

}  // namespace vordad
