// The one reader of numbers in texts, which every conversion from text to a
// number uses: the forms it takes and those it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "types/number_text.h"

using vordo::NumberForm;
using vordo::NumberText;

namespace {

// The value is digits times ten to power, with leading and trailing zeros stripped from the
// digits: "12.50" is 125 with power -1, and "000120" is 12 with power 1. In a refused row the
// sign, digits and power are fillers that are not compared.
struct Case {
    const char* text;
    bool exact;         // read as an exact number
    bool withExponent;  // read when a power of ten is allowed
    bool negative;
    std::string digits;  // the significant digits
    // The written exponent and the fraction's length add up here: "-2.5e-7" has one digit after
    // the point, so 25 goes with -1 - 7 = -8.
    long power;
};

// Reads each text once in either form, since a text with an exponent must be refused as exact and
// still be read with one allowed.
TEST(NumberText, FormsTakenAndRefused) {
    const Case cases[] = {
        {"-2", true, true, true, "2", 0},
        {"+7", true, true, false, "7", 0},
        {"  42  ", true, true, false, "42", 0},
        {"\t42", true, true, false, "42", 0},
        {"-0", true, true, true, "", 0},
        {"0", true, true, false, "", 0},
        {"000120", true, true, false, "12", 1},
        {"12.50", true, true, false, "125", -1},
        {"5.", true, true, false, "5", 0},
        {".5", true, true, false, "5", -1},
        {"-.05", true, true, true, "5", -2},
        {"0.000", true, true, false, "", 0},
        {"1e3", false, true, false, "1", 3},
        {"1E3", false, true, false, "1", 3},
        {"-2.5e-7", false, true, true, "25", -8},
        {"1.5e+3", false, true, false, "15", 2},
        {" 1e3 ", false, true, false, "1", 3},
        // refused by both
        {"", false, false, false, "", 0},
        {" ", false, false, false, "", 0},
        {"-", false, false, false, "", 0},
        {"+", false, false, false, "", 0},
        {".", false, false, false, "", 0},
        {"-.", false, false, false, "", 0},
        {"1-", false, false, false, "", 0},
        {"1 2", false, false, false, "", 0},
        {"0x10", false, false, false, "", 0},
        {"--1", false, false, false, "", 0},
        {"+-1", false, false, false, "", 0},
        {"- 1", false, false, false, "", 0},
        {"1.2.3", false, false, false, "", 0},
        {"12abc", false, false, false, "", 0},
        {"1,5", false, false, false, "", 0},
        {"1e", false, false, false, "", 0},
        {"1e+", false, false, false, "", 0},
        {"e3", false, false, false, "", 0},
        {".e3", false, false, false, "", 0},
        {"1e3.5", false, false, false, "", 0},
        {"inf", false, false, false, "", 0},
        {"NaN", false, false, false, "", 0},
        {"\xEF\xBC\x91", false, false, false, "", 0},  // a full-width digit
    };
    for (const Case& c : cases) {
        for (NumberForm form : {NumberForm::kExact, NumberForm::kWithExponent}) {
            bool expected = form == NumberForm::kExact ? c.exact : c.withExponent;
            SCOPED_TRACE(testing::Message() << "'" << c.text << "' " << (expected ? "read" : "refused")
                                            << (form == NumberForm::kExact ? " as exact" : " with exponent"));
            // A new reader for each read, so that nothing left from the previous text can make a
            // check pass.
            NumberText number;
            // An ASSERT leaves the test at the first wrong verdict; the checks below make sense
            // only after a successful read.
            ASSERT_EQ(number.Read(c.text, std::strlen(c.text), form), expected);
            if (!expected)
                continue;
            std::string digits;
            for (size_t i = 0; i < number.SignificantDigits(); ++i)
                digits += number.Significant(i);
            // Zero keeps its written sign: "-0" is negative although it has no significant digits.
            EXPECT_EQ(number.Negative(), c.negative);
            EXPECT_EQ(digits, c.digits);
            EXPECT_EQ(number.IsZero(), c.digits.empty());
            // The power of a zero is left open, so the 0 in rows such as "0.000" is not checked.
            if (!c.digits.empty()) {
                EXPECT_EQ(number.Power(), c.power);
            }
        }
    }
}

TEST(NumberText, EndsAtTheNulOrTheSize) {
    NumberText number;
    // The two literals join into five characters, 4 2 NUL 9 9. The size covers them all, so only
    // the NUL can keep the 99 out.
    ASSERT_TRUE(
        number.Read("42\0"
                    "99",
                    5, NumberForm::kExact));
    EXPECT_EQ(number.Significant(1), '2');
    EXPECT_EQ(number.SignificantDigits(), 2u);
    // Here the size ends the text in the middle of the digits. The reader is reused, so the count
    // of 2 also shows that digits do not add up over reads.
    ASSERT_TRUE(number.Read("4299", 2, NumberForm::kExact));
    EXPECT_EQ(number.SignificantDigits(), 2u);
    EXPECT_FALSE(number.Read(nullptr, 0, NumberForm::kExact));
}

// The whole part exactly, to the last of 64 bits, and whether a fraction
// was cut.
TEST(NumberText, WholePart) {
    // The magnitude carries no sign: "-0.5" gives 0 with a fraction cut. Both results count only
    // where fits is true.
    struct WholeCase {
        const char* text;
        bool fits;
        uint64_t magnitude;
        bool fraction;
    };
    // The first two rows are 2^64 - 1 and 2^64, the last value that fits and the first that
    // doesn't. The exponent is applied before the cut: "1.55e1" is 15.5, hence 15 with a fraction,
    // while "1.5e1" is 15 with none.
    const WholeCase cases[] = {
        {"18446744073709551615", true, UINT64_MAX, false},
        {"18446744073709551616", false, 0, false},
        {"184467440737095516150", false, 0, false},
        {"0018446744073709551615.000", true, UINT64_MAX, false},
        {"9223372036854775808", true, uint64_t(1) << 63, false},
        {"12.75", true, 12, true},
        {"-0.5", true, 0, true},
        {"1e19", true, 10000000000000000000u, false},
        {"1.5e1", true, 15, false},
        {"1.55e1", true, 15, true},
        {"1e-999", true, 0, true},
        {"1e999", false, 0, false},
        {"0", true, 0, false},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.text);
        NumberText number;
        // Even "1e999" must be read here; whether it fits is for Whole to decide.
        ASSERT_TRUE(number.Read(c.text, std::strlen(c.text), NumberForm::kWithExponent));
        // Starts at 1, which no row expects, so a zero result has to be stored to pass.
        uint64_t magnitude = 1;
        bool fraction = false;
        ASSERT_EQ(number.Whole(&magnitude, &fraction), c.fits);
        if (c.fits) {
            EXPECT_EQ(magnitude, c.magnitude);
            EXPECT_EQ(fraction, c.fraction);
        }
    }
}

// Too large a value is refused, but one too small for a double is accepted as a zero that keeps
// its sign.
TEST(NumberText, AsDouble) {
    struct DoubleCase {
        std::string text;
        bool fits;
        double value;
    };
    // The long texts reach the limits without an exponent: a 1 with 400 zeros is 1e400, above the
    // largest double, and a 1 after 400 zeros behind the point is 1e-401, below the smallest.
    const DoubleCase cases[] = {
        {"1e3", true, 1000},
        {"-2.5e-7", true, -2.5e-7},
        {"+0.1", true, 0.1},
        {"5.", true, 5},
        {" -.5 ", true, -0.5},
        {"-0", true, -0.0},
        {"1e308", true, 1e308},
        {"1e309", false, 0},
        {"1" + std::string(400, '0'), false, 0},
        {"1e99999999999", false, 0},
        {"1e-999", true, 0},
        {"-1e-999", true, -0.0},
        {"." + std::string(400, '0') + "1", true, 0},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.text);
        NumberText number;
        ASSERT_TRUE(number.Read(c.text.data(), c.text.size(), NumberForm::kWithExponent));
        // No row expects 42, so success without a stored value fails.
        double d = 42;
        ASSERT_EQ(number.ToDouble(&d), c.fits);
        if (c.fits) {
            // Exact equality on purpose: the result must be the very double the compiler makes of
            // the literal. As -0.0 == 0.0 holds, the sign needs the check that follows.
            EXPECT_EQ(d, c.value);
            EXPECT_EQ(std::signbit(d), std::signbit(c.value));
        }
    }
}

}  // namespace
