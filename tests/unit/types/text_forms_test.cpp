// FormatDouble and the date and time texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "types/datetime_text.h"
#include "types/format_double.h"

using namespace vordo;

namespace {

// Fixed notation while the first digit's power of ten lies from -5 to 15
// (these texts are those of before the exponent form); the same twelve
// digits in exponent form outside, the point index then at the end.
TEST(FormatDouble, Examples) {
    // In a text without a point, the index is the length, as in "100" with 3. A minus sign counts
    // too, so "-2.5" has its point at 2.
    struct Case {
        double value;
        const char* text;
        size_t point;
    };
    // Rounding to twelve digits comes before the choice of notation, which is why values next to
    // either limit can change sides. In fixed notation zeros fill the places after the twelfth
    // digit: 1234567890123456 becomes 123456789012 and four zeros. Negative zero loses its sign.
    const Case cases[] = {
        // fixed notation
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
        {INFINITY, "inf", 3},
        // the line, on both sides
        {1e-5, "0.00001", 1},
        {1.23456789012e-5, "0.0000123456789012", 1},
        {-1.23456789012e-5, "-0.0000123456789012", 2},
        {9.99999999999e-6, "9.99999999999E-6", 16},
        {9.999999999999e-6, "0.00001", 1},  // rounds up into the fixed range
        {-1e-6, "-1E-6", 5},
        {9999999999990000.0, "9999999999990000", 16},
        {-9999999999990000.0, "-9999999999990000", 17},
        {9999999999999998.0, "1E+16", 5},  // rounds up out of the fixed range
        {1e16, "1E+16", 5},
        {-1.5e16, "-1.5E+16", 8},
        // exponent form
        {1.5e-10, "1.5E-10", 7},
        {-2.5e-300, "-2.5E-300", 9},
        {1e20, "1E+20", 5},
        {1e21, "1E+21", 5},
        {1e300, "1E+300", 6},
        {-1.7976931348623157e308, "-1.79769313486E+308", 19},
        {4.9406564584124654e-324, "4.94065645841E-324", 18},
        {2.2250738585072014e-308, "2.22507385851E-308", 18},
        {double(1e-10f), "1.00000001335E-10", 17},  // a REAL widened as before
        {double(3.4028234663852886e38f), "3.40282346639E+38", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kFormatDoubleSize];
        // 99 is beyond the end of each text in the table, so an index that was never stored shows
        // up.
        size_t point = 99;
        // The returned length leaves out the terminating NUL.
        EXPECT_EQ(FormatDouble(c.value, out, sizeof out, &point), std::strlen(c.text));
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(point, c.point);
    }
}

// Every text reads back as the value rounded to twelve digits, and fits
// the work area, over the whole range of magnitudes.
TEST(FormatDouble, ReadsBackAsTheTwelveDigitValue) {
    // The range runs past both ends of double. Products that become infinite, such as
    // 9.99999999999949 times 1e308, or vanish to zero are skipped below.
    for (int e = -324; e <= 308; ++e) {
        // The last factor lies just under ten, close to where rounding carries into a new leading
        // digit.
        for (double m : {1.0, 1.23456789012345, 4.9406564584124654, 9.99999999999949}) {
            double v = m * std::pow(10.0, e);
            if (!std::isfinite(v) || v == 0)
                continue;
            for (double s : {v, -v}) {
                char out[kFormatDoubleSize];
                size_t n = FormatDouble(s, out, sizeof out, nullptr);
                // Strictly less, because the length excludes the NUL and is that of the uncut
                // text: a length equal to the buffer size would already mean a cut.
                ASSERT_LT(n, sizeof out) << s;
                // Nineteen is reached in both notations: "-1.79769313486E+308" has a sign, 13
                // characters of digits and point, and 5 of exponent; "-0.0000123456789012" has a
                // sign, "0.", four zeros and twelve digits.
                ASSERT_LE(n, 19u) << s;
                char expected[64];
                // One digit before the point and eleven after it make the twelve. Both texts are
                // turned back into doubles for the comparison, so differences in notation or
                // trailing zeros don't matter.
                std::snprintf(expected, sizeof expected, "%.11e", s);
                EXPECT_EQ(std::strtod(out, nullptr), std::strtod(expected, nullptr)) << s << " " << out;
            }
        }
    }
}

// A short buffer gets what fits and a NUL, here three characters and the terminator. The length
// and the point index still describe the whole text "123.456", so a caller can tell that it was
// cut: 7 is not below the size of 4.
TEST(FormatDouble, CutsToTheOutput) {
    char out[4];
    size_t point = 0;
    EXPECT_EQ(FormatDouble(123.456, out, sizeof out, &point), 7u);
    EXPECT_STREQ(out, "123");
    EXPECT_EQ(point, 3u);
}

// The fraction counts billionths of a second and is written in groups of three digits, with zero
// groups at the end dropped: 120000000 gives ".120", 1000 gives ".000001". Zero gives no text at
// all, not even the point.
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
        // Left uninitialized, so even the empty text for zero passes only if its NUL is written.
        char out[kDateTimeTextSize];
        EXPECT_EQ(FormatTimestampFraction(c.fraction, out), std::strlen(c.text));
        EXPECT_STREQ(out, c.text);
    }
}

TEST(DateTimeText, WideFieldsStayInTheArea) {
    char out[kDateTimeTextSize];
    // Each field holds an extreme of its type, far outside any calendar, to get the widest text:
    // 46 characters and the NUL. The fraction has ten digits, and only its last nine are expected
    // in the text.
    TIMESTAMP_STRUCT t = {-32768, 65535, 65535, 65535, 65535, 65535, 4294967295u};
    size_t n = FormatTimestamp(t, out);
    // A length that differs from the NUL's position would mean a cut or an unterminated text.
    EXPECT_EQ(n, std::strlen(out));
    EXPECT_STREQ(out, "-32768-65535-65535 65535:65535:65535.294967295");
}

// The literals of ODBC, bare or in their escapes, and nothing else.
TEST(DateTimeText, ReadsTheLiteralsAndNothingElse) {
    using L = DateTimeLiteral;
    using F = DateTimeText::Fields;
    // All three kinds share one timestamp structure; the fields that a kind lacks are expected to
    // be zero. For kNone only the kind is compared.
    struct Case {
        const char* text;
        size_t size;
        L kind;
        // Tells well-formed text with impossible fields from text that is no literal: "2023-02-29"
        // is still a kDate, marked kBadDate, and its fields come back as written.
        F fields;
        TIMESTAMP_STRUCT value;
        // Set only when a digit other than zero is lost after the ninth: ".1234567891" is cut,
        // ".1234567890" is not.
        bool fractionCut;
    };
    // Marks the rows whose size the loop works out from the text.
    const size_t kAll = SIZE_MAX;
    // The row with size 19 stops right after the seconds, so its ".5" must not be seen. The
    // February rows cover the century rule: 2000 is a leap year because 400 divides it, 1900 is
    // not.
    const Case cases[] = {
        {"2001-02-03", kAll, L::kDate, F::kValid, {2001, 2, 3, 0, 0, 0, 0}, false},
        {"  2001-02-03  ", kAll, L::kDate, F::kValid, {2001, 2, 3, 0, 0, 0, 0}, false},
        {"{d '2001-02-03'}", kAll, L::kDate, F::kValid, {2001, 2, 3, 0, 0, 0, 0}, false},
        {" { D  '2001-02-03' } ", kAll, L::kDate, F::kValid, {2001, 2, 3, 0, 0, 0, 0}, false},
        {"04:05:06", kAll, L::kTime, F::kValid, {0, 0, 0, 4, 5, 6, 0}, false},
        {"{t '04:05:06'}", kAll, L::kTime, F::kValid, {0, 0, 0, 4, 5, 6, 0}, false},
        {"04:05:06.5", kAll, L::kTime, F::kValid, {0, 0, 0, 4, 5, 6, 500000000}, false},
        {"2001-02-03 04:05:06", kAll, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 0}, false},
        {"2001-02-03T04:05:06", kAll, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 0}, false},
        {"{ts '2001-02-03 04:05:06.25'}", kAll, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 250000000}, false},
        {"2001-02-03 04:05:06.123456789", kAll, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 123456789}, false},
        {"2001-02-03 04:05:06.1234567891", kAll, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 123456789}, true},
        {"2001-02-03 04:05:06.1234567890", kAll, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 123456789}, false},
        // the size or a NUL ends the text
        {"2001-02-03 04:05:06.5", 19, L::kTimestamp, F::kValid, {2001, 2, 3, 4, 5, 6, 0}, false},
        // fields a calendar or a clock lacks
        {"2024-02-29", kAll, L::kDate, F::kValid, {2024, 2, 29, 0, 0, 0, 0}, false},
        {"2000-02-29", kAll, L::kDate, F::kValid, {2000, 2, 29, 0, 0, 0, 0}, false},
        {"2023-02-29", kAll, L::kDate, F::kBadDate, {2023, 2, 29, 0, 0, 0, 0}, false},
        {"1900-02-29", kAll, L::kDate, F::kBadDate, {1900, 2, 29, 0, 0, 0, 0}, false},
        {"2024-02-30", kAll, L::kDate, F::kBadDate, {2024, 2, 30, 0, 0, 0, 0}, false},
        {"2001-13-01", kAll, L::kDate, F::kBadDate, {2001, 13, 1, 0, 0, 0, 0}, false},
        {"2001-00-10", kAll, L::kDate, F::kBadDate, {2001, 0, 10, 0, 0, 0, 0}, false},
        {"2001-04-31", kAll, L::kDate, F::kBadDate, {2001, 4, 31, 0, 0, 0, 0}, false},
        {"24:00:00", kAll, L::kTime, F::kBadTime, {0, 0, 0, 24, 0, 0, 0}, false},
        {"2001-02-03 12:60:00", kAll, L::kTimestamp, F::kBadTime, {2001, 2, 3, 12, 60, 0, 0}, false},
        // not literals
        {"", kAll, L::kNone, F::kValid, {}, false},
        {"   ", kAll, L::kNone, F::kValid, {}, false},
        {"abc", kAll, L::kNone, F::kValid, {}, false},
        {"2001", kAll, L::kNone, F::kValid, {}, false},
        {"2001-2-3", kAll, L::kNone, F::kValid, {}, false},
        {"2001/02/03", kAll, L::kNone, F::kValid, {}, false},
        {"2001-02-03x", kAll, L::kNone, F::kValid, {}, false},
        {"2001-02-03 04:05", kAll, L::kNone, F::kValid, {}, false},
        {"2001-02-03 04:05:06.", kAll, L::kNone, F::kValid, {}, false},
        {"2001-02-03 04:05:06.-5", kAll, L::kNone, F::kValid, {}, false},
        {"2001-02-03  04:05:06", kAll, L::kNone, F::kValid, {}, false},
        {"4:05:06", kAll, L::kNone, F::kValid, {}, false},
        {"{d '04:05:06'}", kAll, L::kNone, F::kValid, {}, false},
        {"{ts '2001-02-03'}", kAll, L::kNone, F::kValid, {}, false},
        {"{d 2001-02-03}", kAll, L::kNone, F::kValid, {}, false},
        {"{d '2001-02-03'", kAll, L::kNone, F::kValid, {}, false},
        {"{x '2001-02-03'}", kAll, L::kNone, F::kValid, {}, false},
        {"{d '}", kAll, L::kNone, F::kValid, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTimeText read;
        // A date of 10 characters is passed with size 14, so the four NULs count as part of the
        // input and the first of them must end it.
        size_t size = c.size == kAll ? std::strlen(c.text) + 4 : c.size;  // past the NUL: it ends the text
        std::string text(c.text);
        // The copy is padded by the same four bytes, which keeps the larger size inside the
        // string's own memory.
        text.resize(text.size() + 4, '\0');
        EXPECT_EQ(read.Read(text.data(), size), c.kind);
        // The kind is both returned and stored, and the two must agree for refused texts as well.
        EXPECT_EQ(read.kind, c.kind);
        if (c.kind == L::kNone)
            continue;
        EXPECT_EQ(read.fields, c.fields);
        EXPECT_EQ(read.fractionCut, c.fractionCut);
        // All seven fields are compared whatever the kind, so a date with anything left in its
        // time fields fails.
        const TIMESTAMP_STRUCT& t = read.value;
        EXPECT_EQ(t.year, c.value.year);
        EXPECT_EQ(t.month, c.value.month);
        EXPECT_EQ(t.day, c.value.day);
        EXPECT_EQ(t.hour, c.value.hour);
        EXPECT_EQ(t.minute, c.value.minute);
        EXPECT_EQ(t.second, c.value.second);
        // Digits after the point are scaled to billionths: ".25" is 250000000.
        EXPECT_EQ(t.fraction, c.value.fraction);
    }
    // A null pointer with size zero counts as an empty text and gives kNone.
    DateTimeText none;
    EXPECT_EQ(none.Read(nullptr, 0), L::kNone);
}

}  // namespace
