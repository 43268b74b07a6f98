// The byte counts of the fixed-size value forms, sent to the client at
// connect time and required of every parameter value of those types.
#pragma once

#include <cstdint>

#include "values/sql_type_codes.h"

namespace vordad {

struct NativeLength {
    int16_t sqlType;
    uint16_t length;
};

// In the order of the connect reply.
inline constexpr NativeLength kNativeLengths[13] = {
    {kSqlBigInt, 10}, {kSqlBit, 1},      {kSqlDate, 6},      {kSqlDecimal, 12}, {kSqlDouble, 8},
    {kSqlFloat, 8},   {kSqlInteger, 4},  {kSqlNumeric, 12},  {kSqlReal, 4},     {kSqlSmallInt, 2},
    {kSqlTime, 6},    {kSqlTimestamp, 16}, {kSqlTinyInt, 1},
};

// The native length of a fixed-size type, 0 for the others.
inline uint16_t NativeLengthOf(int type) {
    for (const NativeLength& n : kNativeLengths)
        if (n.sqlType == type)
            return n.length;
    return 0;
}

}  // namespace vordad
