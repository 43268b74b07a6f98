// The ODBC 2 SQL type numbers the server speaks, without the ODBC headers.
#pragma once

#include <cstdint>

namespace vordad {

enum SqlType : int16_t {
    kSqlBit = -7,
    kSqlTinyInt = -6,
    kSqlBigInt = -5,
    kSqlLongVarBinary = -4,
    kSqlVarBinary = -3,
    kSqlBinary = -2,
    kSqlLongVarChar = -1,
    kSqlChar = 1,
    kSqlNumeric = 2,
    kSqlDecimal = 3,
    kSqlInteger = 4,
    kSqlSmallInt = 5,
    kSqlFloat = 6,
    kSqlReal = 7,
    kSqlDouble = 8,
    kSqlDate = 9,
    kSqlTime = 10,
    kSqlTimestamp = 11,
    kSqlVarChar = 12,
};

// Name of a type for messages ("INTEGER"), "type N" style fallback by caller.
const char* SqlTypeName(int type);

}  // namespace vordad
