// FormatDouble and the date and time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "types/datetime_text.h"
#include "types/format_double.h"

using namespace vordo;

namespace {

TEST(FormatDouble, Examples) {
    struct Case {
        double value;
        const char* text;
        size_t point;
    };
    const Case cases[] = {
        {123.45, "123.45", 3},
        {100, "100", 3},
        {0.001, "0.001", 1},
        {-2.5, "-2.5", 2},
        {1234567890123456.0, "1234567890120000", 16},
        {double(0.1f), "0.10000000149", 1},
        {0, "0", 1},
        {-0.0, "0", 1},
        {0.5, "0.5", 1},
        {999999999999.5, "1000000000000", 13},   // rounds up into a new digit
        {1234567890125.0, "1234567890130", 13},  // half up at the thirteenth
        {-1e-5, "-0.00001", 2},
        {123456789012.4, "123456789012", 12},
        {std::nan(""), "nan", 3},
        {-INFINITY, "-inf", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kFormatDoubleSize];
        size_t point = 99;
        EXPECT_EQ(FormatDouble(c.value, out, sizeof out, &point), std::strlen(c.text));
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(point, c.point);
    }
}

TEST(FormatDouble, WholeTextBeyondOneHundredTwentySevenCharacters) {
    char out[kFormatDoubleSize];
    size_t n = FormatDouble(1e200, out, sizeof out, nullptr);
    EXPECT_EQ(n, 201u);
    EXPECT_EQ(std::string(out), "1" + std::string(200, '0'));
    n = FormatDouble(-1.5e-300, out, sizeof out, nullptr);
    EXPECT_EQ(std::string(out), "-0." + std::string(299, '0') + "15");
    n = FormatDouble(-1.7976931348623157e308, out, sizeof out, nullptr);
    EXPECT_EQ(n, 310u);
    n = FormatDouble(4.9406564584124654e-324, out, sizeof out, nullptr);
    EXPECT_EQ(std::string(out), "0." + std::string(323, '0') + "494065645841");
}

TEST(FormatDouble, CutsToTheOutput) {
    char out[4];
    size_t point = 0;
    EXPECT_EQ(FormatDouble(123.456, out, sizeof out, &point), 7u);
    EXPECT_STREQ(out, "123");
    EXPECT_EQ(point, 3u);
}

TEST(DateTimeText, FractionGroups) {
    struct Case {
        uint32_t fraction;
        const char* text;
    };
    const Case cases[] = {
        {0, ""},
        {500000000, ".500"},
        {1000, ".000001"},
        {1, ".000000001"},
        {123456789, ".123456789"},
        {123456000, ".123456"},
        {120000000, ".120"},
        {999999999, ".999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        char out[kDateTimeTextSize];
        EXPECT_EQ(FormatTimestampFraction(c.fraction, out), std::strlen(c.text));
        EXPECT_STREQ(out, c.text);
    }
}

TEST(DateTimeText, WideFieldsStayInTheArea) {
    char out[kDateTimeTextSize];
    TIMESTAMP_STRUCT t = {-32768, 65535, 65535, 65535, 65535, 65535, 4294967295u};
    size_t n = FormatTimestamp(t, out);
    EXPECT_EQ(n, std::strlen(out));
    EXPECT_STREQ(out, "-32768-65535-65535 65535:65535:65535.294967295");
}

TEST(DateTimeText, ReadsFieldsAtTheirPositions) {
    struct Case {
        const char* text;
        size_t size;
        bool ok;
        TIMESTAMP_STRUCT expected;
    };
    const Case cases[] = {
        {"2001-02-03 04:05:06.25", 22, true, {2001, 2, 3, 4, 5, 6, 250000000}},
        {"2001-02-03 04:05:06.1234567891", 30, true, {2001, 2, 3, 4, 5, 6, 123456789}},
        {"2001-02-03 04:05:06.", 20, true, {2001, 2, 3, 4, 5, 6, 0}},
        {"2001-02-03 04", 13, true, {2001, 2, 3, 4, 0, 0, 0}},
        {"2001-02-03 04:05:06.5", 18, true, {2001, 2, 3, 4, 5, 0, 0}},  // the size ends the text
        {"2001-02-03 04:05:06.-5", 22, false, {}},
        {"2001-02-03 04:05:99", 19, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIMESTAMP_STRUCT t = {};
        ASSERT_EQ(ReadTimestampText(c.text, c.size, &t), c.ok);
        if (c.ok) {
            EXPECT_EQ(t.year, c.expected.year);
            EXPECT_EQ(t.month, c.expected.month);
            EXPECT_EQ(t.day, c.expected.day);
            EXPECT_EQ(t.hour, c.expected.hour);
            EXPECT_EQ(t.minute, c.expected.minute);
            EXPECT_EQ(t.second, c.expected.second);
            EXPECT_EQ(t.fraction, c.expected.fraction);
        }
    }
}

}  // namespace
