// The distance between the values of one parameter in an array of
// parameter sets: a fixed-size C type's own size, else the buffer length.
#include <gtest/gtest.h>

#include "types/bound_parameter.h"
#include "types/parameter_conversion.h"

namespace {

TEST(ParameterElementSize, FixedSizeTypesUseTheirSizeOthersTheBufferLength) {
    // A wrong size would shift later records: with 4 bytes per value, the third value starts at
    // byte 8.
    const struct {
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        // Ignored where the C type fixes the size, so SQL_C_TIMESTAMP with 3 still gives the whole
        // struct. Where it does count, a negative length gives 0. Type codes 99 and 123 fall back
        // to it as well.
        SQLLEN bufferLength;
        size_t expected;
    } cases[] = {
        {SQL_C_LONG, SQL_INTEGER, 100, 4},
        {SQL_C_SHORT, SQL_VARCHAR, 100, 2},
        {SQL_C_UTINYINT, SQL_INTEGER, 0, 1},
        {SQL_C_SBIGINT, SQL_BIGINT, 0, 8},
        {SQL_C_FLOAT, SQL_REAL, 0, 4},
        {SQL_C_DOUBLE, SQL_CHAR, 0, 8},
        {SQL_C_DATE, SQL_DATE, 0, sizeof(DATE_STRUCT)},
        {SQL_C_TIME, SQL_TIME, 0, sizeof(TIME_STRUCT)},
        {SQL_C_TIMESTAMP, SQL_CHAR, 3, sizeof(TIMESTAMP_STRUCT)},
        {SQL_C_CHAR, SQL_INTEGER, 12, 12},
        {SQL_C_WCHAR, SQL_VARCHAR, 40, 40},
        {SQL_C_BINARY, SQL_VARBINARY, 7, 7},
        {SQL_C_CHAR, SQL_VARCHAR, -5, 0},
        // SQL_C_DEFAULT: the SQL type's own C form.
        {SQL_C_DEFAULT, SQL_BIT, 50, 1},
        {SQL_C_DEFAULT, SQL_SMALLINT, 50, 2},
        {SQL_C_DEFAULT, SQL_INTEGER, 50, 4},
        {SQL_C_DEFAULT, SQL_REAL, 50, 4},
        {SQL_C_DEFAULT, SQL_FLOAT, 50, 8},
        {SQL_C_DEFAULT, SQL_TIMESTAMP, 50, sizeof(TIMESTAMP_STRUCT)},
        {SQL_C_DEFAULT, SQL_VARCHAR, 50, 50},
        {SQL_C_DEFAULT, SQL_DECIMAL, 50, 50},
        {SQL_C_DEFAULT, SQL_BIGINT, 50, 50},
        {SQL_C_DEFAULT, 99, 50, 50},
        {123, SQL_INTEGER, 6, 6},
    };
    for (const auto& c : cases) {
        // Value and indicator pointers are null, so the size has to come from the two types and
        // the buffer length alone.
        vordo::BoundParameter p(c.cType, nullptr, nullptr, 1, 0, SQL_PARAM_INPUT, 0, c.sqlType, c.bufferLength);
        // The rows have no names, so the message carries both type codes; EXPECT lets the
        // remaining rows run after a mismatch.
        EXPECT_EQ(vordo::ParameterElementSize(p), c.expected) << "C type " << c.cType << ", SQL type " << c.sqlType;
    }
}

}  // namespace
