/*
 * Checks the sixteen-digit decimal by sending values in as text, integers, floating-point numbers,
 * digit strings and wire bytes, then reading them back as digits, text, doubles or bytes. A value
 * is its sixteen digits, read as one whole number, times a power of ten, with a separate sign. Two
 * helpers turn that state into strings: one shows the raw digits, so it tells apart forms of the
 * same number, and the other shows only the value. The larger tests run tables of cases, and
 * several compare one way in with another, with text parsing as the reference.
 */
#include "wire/packed_decimal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using vordo::PackedDecimal;

namespace {

// Digits from 15 down to 0 as a 16-character string, for readable cases.
std::string Digits(const PackedDecimal& p) {
    // Fixed width keeps the zeros at both ends visible, so two values match here only when their
    // digits sit in the same places, not merely when they are numerically equal.
    std::string s;
    for (int i = 15; i >= 0; --i)
        s += char('0' + p.GetDigit(unsigned(i)));
    return s;
}

std::string Text(const PackedDecimal& p) {
    char buffer[PackedDecimal::kTextSize];
    // The returned count leaves out the terminator, so it must equal strlen of the buffer. Every
    // test that reads a value through this helper repeats that check.
    size_t n = p.ToText(buffer, sizeof buffer);
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}

struct ParseCase {
    const char* text;
    bool ok;
    // What Parse writes through its second argument: 1 when the text has more than sixteen digits,
    // 0 for success and for malformed text.
    int tooLong;
    uint8_t sign;
    // Power of ten for digit 0 once the first significant digit has moved up to digit 15. 12.5 has
    // two whole digits, so it is held as 1250000000000000 with 2 - 16 = -14.
    int exponent;
    const char* digits;  // digit 15 first
};

// Leading zeros are dropped from the stored digits but still count toward the limit of sixteen:
// 0012 is stored as 12, while seventeen zeros are refused as too long.
TEST(PackedDecimalParse, Table) {
    const ParseCase cases[] = {
        {"0", true, 0, 0, -16, "0000000000000000"},
        {"12.5", true, 0, 0, -14, "1250000000000000"},
        {"-0.5", true, 0, 1, -16, "5000000000000000"},
        {"+7", true, 0, 0, -15, "7000000000000000"},
        {"-7", true, 0, 1, -15, "7000000000000000"},
        {"-123.45", true, 0, 1, -13, "1234500000000000"},
        {"1234567890123456", true, 0, 0, 0, "1234567890123456"},
        {"1234567890123.456", true, 0, 0, -3, "1234567890123456"},
        {".5", true, 0, 0, -16, "5000000000000000"},
        {"5.", true, 0, 0, -15, "5000000000000000"},
        {"0012", true, 0, 0, -14, "1200000000000000"},
        {"12345678901234567", false, 1, 0, 0, nullptr},
        {"00000000000000000", false, 1, 0, 0, nullptr},
        {"1234567890123.4567", false, 1, 0, 0, nullptr},
        {"1.5e3", false, 0, 0, 0, nullptr},
        {"1.2.3", false, 0, 0, 0, nullptr},
        {" 1", false, 0, 0, 0, nullptr},
        {"--1", false, 0, 0, 0, nullptr},
        {"", false, 0, 0, 0, nullptr},
        {".", false, 0, 0, 0, nullptr},
        {"-", false, 0, 0, 0, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        PackedDecimal p;
        p.exponent = 99;  // a failed parse leaves the value alone
        // Starts at a value no case expects, so the check fails unless Parse writes the flag on
        // success and on failure alike.
        int tooLong = -1;
        EXPECT_EQ(p.Parse(c.text, &tooLong), c.ok);
        EXPECT_EQ(tooLong, c.tooLong);
        if (c.ok) {
            EXPECT_EQ(p.sign, c.sign);
            EXPECT_EQ(p.exponent, c.exponent);
            EXPECT_EQ(Digits(p), c.digits);
        } else {
            EXPECT_EQ(p.exponent, 99);
        }
    }
}

TEST(PackedDecimalParse, CountedTextStopsAtLength) {
    PackedDecimal p;
    // The count of 4 ends the text just before the x, which would otherwise make the parse fail. A
    // null flag pointer is accepted.
    ASSERT_TRUE(p.Parse("12.5xyz", 4, nullptr));
    EXPECT_EQ(Text(p), "12.5");
}

// Each word packs eight digits, four bits apiece. Digit 8 is the lowest nibble of word 1 and digit
// 15 the highest, so 3 and 9 there give 0x90000003.
TEST(PackedDecimal, DigitAccess) {
    PackedDecimal p;
    p.SetDigit(0, 7);
    p.SetDigit(8, 3);
    p.SetDigit(15, 9);
    p.SetDigit(16, 5);  // out of range: no change
    EXPECT_EQ(p.digitWords[0], 7u);
    EXPECT_EQ(p.digitWords[1], 0x90000003u);
    EXPECT_EQ(p.GetDigit(20), 9u);  // above 15 reads digit 15
    EXPECT_EQ(p.LeadingZeros(), 0u);
    p.SetDigit(15, 0);
    // With digit 15 cleared, the highest digit left is the 3 at position 8, so positions 15 to 9
    // count as seven zeros.
    EXPECT_EQ(p.LeadingZeros(), 7u);
    // Moving up seven places takes digit 8 to 15 and digit 0 to 7. The exponent drops by the same
    // seven, which keeps the value unchanged.
    p.ShiftUp(7);
    EXPECT_EQ(Digits(p), "3000000070000000");
    EXPECT_EQ(p.exponent, -7);
    p.Clear();
    EXPECT_EQ(p.LeadingZeros(), 16u);
}

TEST(PackedDecimal, ShiftUpNeverWrapsTheExponent) {
    PackedDecimal p;
    p.SetDigit(0, 1);
    p.exponent = -120;
    // Only eight of the fifteen places are taken, because -120 - 8 reaches -128, the lowest value
    // the exponent can hold. Digit 0 therefore stops at position 8 and the value stays 10 to the
    // power -120.
    p.ShiftUp(15);
    EXPECT_EQ(p.exponent, -128);
    EXPECT_EQ(p.GetDigit(8), 1u);
    EXPECT_EQ(Text(p), "0." + std::string(119, '0') + "1");
}

TEST(PackedDecimal, FromLongMatchesParse) {
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied. Its magnitude also has no positive int32_t counterpart, which
    // makes it the edge case for the sign handling.
    const int32_t values[] = {-7, 0, 1, 42, -2147483647 - 1, 2147483647};
    for (int32_t v : values) {
        SCOPED_TRACE(v);
        PackedDecimal a, b;
        ASSERT_TRUE(a.FromLong(v));
        ASSERT_TRUE(b.Parse(std::to_string(v).c_str(), nullptr));
        EXPECT_EQ(a.sign, b.sign);
        EXPECT_EQ(a.exponent, b.exponent);
        EXPECT_EQ(Digits(a), Digits(b));
    }
}

// The upper limit is that of a signed 32-bit integer, although the argument is unsigned:
// 2147483647 is accepted and the next number is refused.
TEST(PackedDecimal, FromULong) {
    PackedDecimal p;
    EXPECT_TRUE(p.FromULong(2147483647u));
    EXPECT_EQ(Text(p), "2147483647");
    EXPECT_FALSE(p.FromULong(2147483648u));
    EXPECT_FALSE(p.FromULong(3000000000u));
}

using Fit = PackedDecimal::Fit;
constexpr int kAny = PackedDecimal::kAnyScale;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct DoubleCase {
    double value;
    // Digits kept after the point; kAnyScale leaves only the sixteen-digit limit and the
    // exponent's range.
    int scale;
    // Most digits allowed before the point, checked after rounding. A limit of 0 still admits 0.5
    // but refuses 1.5.
    unsigned wholeDigits;
    Fit fit;
    std::string text;  // the form's value; empty when refused
};

// The shortest digits of the double, rounded half away from zero to the
// scale and to sixteen digits; whole digits beyond the limit are refused.
TEST(PackedDecimal, FromDouble) {
    // kExact means that no shortest digit was lost, kRounded that some were, even if the result is
    // zero. With scale 2, 9999999999.995 rounds up to 10000000000.00, whose eleven whole digits
    // exceed the limit of ten, while 9999999999.994 rounds down and fits.
    const DoubleCase cases[] = {
        {12.5, kAny, 16, Fit::kExact, "12.5"},
        {-0.5, kAny, 16, Fit::kExact, "-0.5"},
        {100, kAny, 16, Fit::kExact, "100"},
        {0, kAny, 16, Fit::kExact, "0"},
        {-0.0, 2, 10, Fit::kExact, "0"},
        {1234567890123456.0, kAny, 16, Fit::kExact, "1234567890123456"},
        {0.1, kAny, 16, Fit::kExact, "0.1"},
        {0.05, kAny, 16, Fit::kExact, "0.05"},
        {0.0625, kAny, 16, Fit::kExact, "0.0625"},
        {1e-100, kAny, 16, Fit::kExact, "0." + std::string(99, '0') + "1"},
        {1e-200, kAny, 16, Fit::kRounded, "0"},
        {1.0 / 3, kAny, 16, Fit::kExact, "0.3333333333333333"},  // sixteen digits read it back
        {0.1 + 0.2, kAny, 16, Fit::kRounded, "0.3"},             // 0.30000000000000004
        {2.0 / 3 + 1000, kAny, 16, Fit::kRounded, "1000.666666666667"},
        {1e16, kAny, 16, Fit::kTooLarge, ""},
        {1e20, kAny, 16, Fit::kTooLarge, ""},
        // NUMERIC(12,2): ten whole digits and two after the point
        {-0.01, 2, 10, Fit::kExact, "-0.01"},
        {0.01, 2, 10, Fit::kExact, "0.01"},
        {0.0123, 2, 10, Fit::kRounded, "0.01"},
        {0.011, 2, 10, Fit::kRounded, "0.01"},
        {0.005, 2, 10, Fit::kRounded, "0.01"},
        {-0.005, 2, 10, Fit::kRounded, "-0.01"},
        {0.015, 2, 10, Fit::kRounded, "0.02"},  // the double is a hair below 0.015
        {0.004, 2, 10, Fit::kRounded, "0"},
        {-0.004, 2, 10, Fit::kRounded, "0"},
        {12345.67, 2, 10, Fit::kExact, "12345.67"},
        {9999999999.995, 2, 10, Fit::kTooLarge, ""},  // rounds to eleven whole digits
        {9999999999.994, 2, 10, Fit::kRounded, "9999999999.99"},
        {1e15, 2, 10, Fit::kTooLarge, ""},
        {1e10, 2, 10, Fit::kTooLarge, ""},
        {1e9, 2, 10, Fit::kExact, "1000000000"},
        {0.5, 0, 1, Fit::kRounded, "1"},
        {0.5, 2, 0, Fit::kExact, "0.5"},
        {1.5, 2, 0, Fit::kTooLarge, ""},
        {123456789.123456789, kAny, 16, Fit::kRounded, "123456789.1234568"},
        {kNaN, 2, 10, Fit::kTooLarge, ""},
        {kInf, kAny, 16, Fit::kTooLarge, ""},
        {-kInf, kAny, 16, Fit::kTooLarge, ""},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " scale " << c.scale << " whole " << c.wholeDigits);
        PackedDecimal p;
        EXPECT_EQ(p.FromDouble(c.value, c.scale, c.wholeDigits), c.fit);
        // A refused number is checked only by its return value; nothing is asserted about what the
        // decimal then holds.
        if (!c.text.empty()) {
            EXPECT_EQ(Text(p), c.text);
            // Digit 15 must be nonzero unless the whole value is zero, so each number has one
            // digit form, as Parse produces.
            EXPECT_EQ(p.LeadingZeros() == 0 || p.IsZero(), true) << "normalized";
        }
    }
}

// A single goes through its own shortest digits, not the double's.
TEST(PackedDecimal, FromFloat) {
    PackedDecimal p;
    EXPECT_EQ(p.FromFloat(0.1f, PackedDecimal::kAnyScale, 16), Fit::kExact);
    EXPECT_EQ(Text(p), "0.1");
    // Widened to a double, this single is about 0.0149999997 and would round to 0.01. Its own
    // shortest digits are 0.015, which round up to 0.02.
    EXPECT_EQ(p.FromFloat(0.015f, 2, 10), Fit::kRounded);
    EXPECT_EQ(Text(p), "0.02");
    EXPECT_EQ(p.FromFloat(3.4e38f, 2, 10), Fit::kTooLarge);
    EXPECT_EQ(p.FromFloat(std::numeric_limits<float>::quiet_NaN(), 2, 10), Fit::kTooLarge);
}

// The same form as the text's reading, so that both ends agree on it.
TEST(PackedDecimal, FromDigitsAgreesWithParse) {
    for (const char* text : {"12.5", "-0.5", "1234567890123456", "0.0001", "-98765.4321", "0"}) {
        SCOPED_TRACE(text);
        PackedDecimal parsed, built;
        ASSERT_TRUE(parsed.Parse(text, nullptr));
        std::string digits;
        // The power is minus the count of characters after the point, and the point itself is left
        // out of the digits. 12.5 becomes digits 125 with power -1, and 0.0001 becomes 00001 with
        // power -4, so leading zeros reach FromDigits too.
        long power = 0;
        bool negative = text[0] == '-';
        for (const char* c = text; *c; ++c) {
            if (*c == '.')
                power = -long(std::strlen(c + 1));
            else if (*c != '-')
                digits += *c;
        }
        EXPECT_EQ(built.FromDigits(negative, digits.data(), digits.size(), power, PackedDecimal::kAnyScale, 16),
                  Fit::kExact);
        EXPECT_EQ(Digits(built), Digits(parsed));
        EXPECT_EQ(built.exponent, parsed.exponent);
        EXPECT_EQ(built.sign, parsed.sign);
    }
}

TEST(PackedDecimal, ToDouble) {
    PackedDecimal p;
    ASSERT_TRUE(p.Parse("0", nullptr));
    EXPECT_EQ(p.ToDouble(), 0.0);
    ASSERT_TRUE(p.Parse("-123.45", nullptr));
    EXPECT_EQ(p.ToDouble(), -123.45);
    // The nearest double, the one the decimal's text reads as.
    for (const char* text : {"12345.67", "9999999999.99", "0.1", "-0.01", ".3333333333333333", "1e-100"}) {
        SCOPED_TRACE(text);
        // Parse refuses exponent notation, so 1e-100 is built by hand: a 1 in digit 15 stands for
        // 10 to the power 15, and 15 - 115 = -100.
        if (std::strchr(text, 'e')) {
            p.Clear();
            p.SetDigit(15, 1);
            p.exponent = -115;
        } else {
            ASSERT_TRUE(p.Parse(text, nullptr));
        }
        // Compared for exact equality, since a result one step away from the nearest double would
        // no longer match the decimal's text.
        EXPECT_EQ(p.ToDouble(), std::strtod(text, nullptr));
    }
    ASSERT_TRUE(p.Parse("1234567890123456", nullptr));
    EXPECT_EQ(p.ToDouble(), 1234567890123456.0);
    p.Clear();
    // A value that is not normalized and has a positive exponent: digit 0 is 5, times 10 to the
    // power 3.
    p.SetDigit(0, 5);
    p.exponent = 3;
    EXPECT_EQ(p.ToDouble(), 5000.0);
}

TEST(PackedDecimal, ByteForms) {
    PackedDecimal p;
    ASSERT_TRUE(p.Parse("-12.5", nullptr));
    uint8_t parameter[PackedDecimal::kParameterSize];
    p.EncodeParameter(parameter);
    // Sign first, then the exponent as a signed byte (0xF2 is -14), then the digits with the
    // lowest pair first, so 0x12 in the last byte holds digits 15 and 14. This form has two more
    // zero bytes than the result form below.
    const uint8_t expectParameter[] = {0x01, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x12};
    EXPECT_EQ(0, std::memcmp(parameter, expectParameter, sizeof parameter));

    uint8_t result[PackedDecimal::kResultSize];
    p.EncodeResult(result);
    const uint8_t expectResult[] = {0x01, 0xF2, 0, 0, 0, 0, 0, 0, 0x50, 0x12};
    EXPECT_EQ(0, std::memcmp(result, expectResult, sizeof result));

    // The result bytes of 123.45 as a server sends them, not normalized.
    const uint8_t wire[] = {0x00, 0xFE, 0x45, 0x23, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    PackedDecimal q;
    ASSERT_TRUE(q.DecodeResult(wire, sizeof wire));
    EXPECT_EQ(Text(q), "123.45");
    // Decoding keeps the digits and exponent where the sender put them: 12345 in the low digits
    // with 0xFE, which is -2. The text is still right because it depends only on the value.
    EXPECT_EQ(q.exponent, -2);
    EXPECT_FALSE(q.DecodeResult(wire, sizeof wire - 1));

    PackedDecimal r;
    ASSERT_TRUE(r.DecodeParameter(parameter, sizeof parameter));
    EXPECT_EQ(Text(r), "-12.5");
    EXPECT_FALSE(r.DecodeParameter(parameter, sizeof parameter - 1));

    // The length is right, so the refusal comes from the low nibble 0x0A, which is not a decimal
    // digit. The target must keep its earlier value, as the text check after it shows.
    const uint8_t badDigit[] = {0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(r.DecodeResult(badDigit, sizeof badDigit));
    EXPECT_EQ(Text(r), "-12.5");
}

// Text is plain positional notation without an exponent: zeros at the end of a fraction are
// dropped, a fraction below one gets a leading 0, and a negative zero loses its sign.
TEST(PackedDecimal, ToText) {
    struct Case {
        const char* parsed;
        int exponent;  // applied after parsing when not 0
        const char* text;
    };
    const Case cases[] = {
        {"0", 0, "0"},
        {"-0", 0, "0"},
        {"100", 0, "100"},
        {"0.001", 0, "0.001"},
        {"-2.5", 0, "-2.5"},
        {"120.000", 0, "120"},
        {".5", 0, "0.5"},
        // All sixteen digits, the point between the two digit words, a
        // single digit at either end of them.
        {"1234567890123456", 0, "1234567890123456"},
        {"-12345678.90123456", 0, "-12345678.90123456"},
        {"1000000000000000", 0, "1000000000000000"},
        {".000000000000001", 0, "0.000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parsed);
        PackedDecimal p;
        ASSERT_TRUE(p.Parse(c.parsed, nullptr));
        if (c.exponent != 0)
            p.exponent = int8_t(c.exponent);
        EXPECT_EQ(Text(p), c.text);
    }
    // The low digits as set, with a power of ten.
    const Case low[] = {
        {"12", 3, "12000"}, {"15", -1, "1.5"}, {"15", -2, "0.15"}, {"15", -4, "0.0015"}, {"105", -1, "10.5"}};
    for (const Case& c : low) {
        SCOPED_TRACE(c.parsed);
        PackedDecimal p;
        size_t n = strlen(c.parsed);
        // Puts the last character in digit 0, so the string reads as a whole number before the
        // exponent applies: 105 with -1 gives 10.5.
        for (size_t i = 0; i < n; ++i)
            p.SetDigit(unsigned(i), unsigned(c.parsed[n - 1 - i] - '0'));
        p.exponent = int8_t(c.exponent);
        EXPECT_EQ(Text(p), c.text);
    }
    // Held as received, digits above 9 show as 9.
    PackedDecimal held;
    const uint8_t nibbles[PackedDecimal::kResultSize] = {1, 0xFE, 0xA0, 0, 0, 0, 0, 0, 0, 0xF1};
    // Unlike DecodeResult, this takes nibbles above 9 as they come. Here the top byte 0xF1 shows
    // as 91 and the bottom byte 0xA0 as 90; with exponent -2 the final 0 falls at the end of the
    // fraction and is dropped.
    held.SetResultBytes(nibbles);
    EXPECT_EQ(Text(held), "-91000000000000.9");
    PackedDecimal big;
    big.SetDigit(0, 1);
    big.exponent = 127;
    EXPECT_EQ(Text(big), "1" + std::string(127, '0'));
    PackedDecimal tiny;
    // Digit 15 carries 10 to the power 15, so the value is 9 times 10 to the power -113, which
    // puts 112 zeros after the point.
    tiny.SetDigit(15, 9);
    tiny.exponent = -128;
    EXPECT_EQ(Text(tiny), "0." + std::string(112, '0') + "9");

    char small[4];
    // The return value is the full length, 1 and 127 zeros, even when the buffer is too small.
    // Only three characters and the terminator are written, so a caller detects truncation by
    // comparing the result with the buffer size.
    EXPECT_EQ(big.ToText(small, sizeof small), 128u);
    EXPECT_STREQ(small, "100");
}

}  // namespace
