// The order of the server's 13 native value lengths, the byte counts of the
// fixed-size value forms: the connect reply carries them in this order, and
// both ends index them by it.
#pragma once

namespace vordo {

enum NativeLengthIndex {
    NL_BIGINT,
    NL_BIT,
    NL_DATE,
    NL_DECIMAL,
    NL_DOUBLE,
    NL_FLOAT,
    NL_INTEGER,
    NL_NUMERIC,
    NL_REAL,
    NL_SMALLINT,
    NL_TIME,
    NL_TIMESTAMP,
    NL_TINYINT,
    NL_COUNT
};

}  // namespace vordo
