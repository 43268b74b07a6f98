// The byte counts of the fixed-size value forms, sent to the client at
// connect time and required of every parameter value of those types.
#pragma once

#include <cstdint>

#include "wire/native_lengths.h"
#include "values/sql_type_codes.h"

namespace vordad {

struct NativeLength {
    vordo::NativeLengthIndex index;
    int16_t sqlType;
    uint16_t length;
};

// vordad's lengths, one per place of the protocol's order.
// clang-format off
inline constexpr NativeLength kNativeLengths[vordo::NL_COUNT] = {
    {vordo::NL_BIGINT, kSqlBigInt, 10},     {vordo::NL_BIT, kSqlBit, 1},
    {vordo::NL_DATE, kSqlDate, 6},          {vordo::NL_DECIMAL, kSqlDecimal, 12},
    {vordo::NL_DOUBLE, kSqlDouble, 8},      {vordo::NL_FLOAT, kSqlFloat, 8},
    {vordo::NL_INTEGER, kSqlInteger, 4},    {vordo::NL_NUMERIC, kSqlNumeric, 12},
    {vordo::NL_REAL, kSqlReal, 4},          {vordo::NL_SMALLINT, kSqlSmallInt, 2},
    {vordo::NL_TIME, kSqlTime, 6},          {vordo::NL_TIMESTAMP, kSqlTimestamp, 16},
    {vordo::NL_TINYINT, kSqlTinyInt, 1},
};
// clang-format on

// The connect reply sends kNativeLengths[i] as the i-th length.
constexpr bool InProtocolOrder() {
    for (int i = 0; i < vordo::NL_COUNT; ++i)
        if (kNativeLengths[i].index != i)
            return false;
    return true;
}
static_assert(InProtocolOrder(), "kNativeLengths must follow the protocol's native-length order");

// The native length of a fixed-size type, 0 for the others.
inline uint16_t NativeLengthOf(int type) {
    for (const NativeLength& n : kNativeLengths)
        if (n.sqlType == type)
            return n.length;
    return 0;
}

}  // namespace vordad
