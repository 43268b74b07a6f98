// Random data bytes of random counts into every class, each followed by
// every conversion into a guarded buffer of random size: nothing may read
// past the data or write past the buffer (run under the sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "unit/types/value_fixture.h"

using namespace vtypes;
using namespace vordo;

namespace {

TEST(LoadFuzz, EveryClassEveryTarget) {
    // clang-format off
    const Column columns[] = {
        {SQL_BIGINT, 8},         {SQL_BINARY, 7},     {SQL_BIT, 1},        {SQL_CHAR, 25},
        {SQL_DATE, 6},           {SQL_FLOAT, 8},      {SQL_DOUBLE, 8},     {SQL_INTEGER, 4},
        {SQL_LONGVARBINARY, 64}, {SQL_LONGVARCHAR, 64}, {SQL_NUMERIC, 12, 15}, {SQL_DECIMAL, 12, 15},
        {SQL_REAL, 4},           {SQL_SMALLINT, 2},   {SQL_TIME, 6},       {SQL_TIMESTAMP, 16},
        {SQL_TINYINT, 1},        {SQL_VARBINARY, 16}, {SQL_VARCHAR, 40},
    };
    // clang-format on
    std::mt19937 random(20011);
    // Characters that reach the number, date and time readers' branches.
    const char alphabet[] = "0123456789.-+eE :x\0";
    for (const Column& column : columns) {
        SCOPED_TRACE(column.sqlType);
        auto value = Make(column);
        ASSERT_TRUE(value);
        for (int round = 0; round < 400; ++round) {
            size_t count = random() % 48;
            // An exactly sized heap block, so that a read past it is caught.
            std::unique_ptr<uint8_t[]> data(new uint8_t[count ? count : 1]);
            bool textual = random() % 2 == 0;
            for (size_t i = 0; i < count; ++i)
                data[i] = textual ? uint8_t(alphabet[random() % (sizeof alphabet - 1)]) : uint8_t(random());
            ASSERT_TRUE(value->Load(count ? data.get() : nullptr, uint32_t(count)));
            for (int target = 0; target < kTargetCount; ++target) {
                SQLLEN bufferLength = SQLLEN(random() % 40);
                size_t room = TargetSize(ConversionTarget(target));
                if (room == 0)
                    room = size_t(bufferLength);
                std::unique_ptr<uint8_t[]> buffer(new uint8_t[room ? room : 1]);
                SQLLEN length = SQL_NO_TOTAL;
                int result =
                    value->Convert(ConversionTarget(target), room ? buffer.get() : nullptr, bufferLength, &length);
                ASSERT_TRUE(result == CONV_LOST || result == CONV_OK || result == CONV_TRUNCATED);
                if (result != CONV_LOST && (target == kToChar || target == kToBinary)) {
                    ASSERT_GE(length, 0);
                }
            }
        }
    }
}

}  // namespace
