/*
 * Checks the integer form made of four 16-bit magnitude words, highest first, and a sign word that
 * is 1 for negative numbers. Values enter through the builders, Parse or Decode, and are compared
 * as words, text, bytes and int64_t. Two negative forms exist: FromLong and Parse set the top bit
 * of word 0 as a mark, while FromInt64 and the server's bytes leave it clear. The readers have to
 * give the same number for both.
 */
#include "wire/bigint_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using vordo::BigIntForm;

namespace {

struct Words {
    uint16_t w0, w1, w2, w3, sign;
};

void ExpectWords(const BigIntForm& b, const Words& w) {
    EXPECT_EQ(b.words[0], w.w0);
    EXPECT_EQ(b.words[1], w.w1);
    EXPECT_EQ(b.words[2], w.w2);
    EXPECT_EQ(b.words[3], w.w3);
    EXPECT_EQ(b.sign, w.sign);
}

std::string Text(const BigIntForm& b) {
    char buffer[BigIntForm::kTextSize];
    b.ToText(buffer, sizeof buffer);
    return buffer;
}

TEST(BigIntForm, Builders) {
    struct Case {
        int32_t value;
        Words words;
    };
    // 70000 is 1 * 65536 + 4464, hence the words 1 and 4464. The negative rows carry 32768 in word
    // 0 as the mark, which is not part of the magnitude.
    const Case cases[] = {
        {70000, {0, 0, 1, 4464, 0}},
        {-1, {32768, 0, 0, 1, 1}},
        {0, {0, 0, 0, 0, 0}},
        {-2147483647 - 1, {32768, 0, 32768, 0, 1}},
        {2147483647, {0, 0, 32767, 65535, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BigIntForm b;
        b.FromLong(c.value);
        ExpectWords(b, c.words);
        int64_t back = 0;
        ASSERT_TRUE(b.ToInt64(&back));
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(Text(b), std::to_string(c.value));
    }
    BigIntForm u;
    u.FromULong(4294967295u);
    ExpectWords(u, {0, 0, 65535, 65535, 0});
}

TEST(BigIntForm, FromDoubleKeepsTheWholeValue) {
    struct Case {
        double value;
        bool ok;
        const char* text;
    };
    // The fraction is dropped toward zero. The range is uneven: positive values go up to just
    // below 2^64, about 1.84e19, but negative ones only down to -2^63, so -1e19 is refused.
    const Case cases[] = {
        {2.9, true, "2"},
        {-2.9, true, "-2"},
        {5e9, true, "5000000000"},
        {-5e9, true, "-5000000000"},
        {-9223372036854775808.0, true, "-9223372036854775808"},
        {1.8e19, true, "18000000000000000000"},
        {1.9e19, false, nullptr},
        {-1e19, false, nullptr},
        {__builtin_nan(""), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BigIntForm b;
        // A refused conversion must leave the earlier value, so the 7 has to survive.
        b.FromLong(7);
        EXPECT_EQ(b.FromDouble(c.value), c.ok);
        EXPECT_EQ(Text(b), c.ok ? c.text : "7");
    }
}

TEST(BigIntForm, Parse) {
    struct Case {
        const char* text;
        bool ok;
        int tooLong;
        Words words;
    };
    // tooLong is 1 when the digits are too many or the value is out of range, and 0 for bad
    // syntax. Leading zeros count: 21 digits are refused although their value is 1. Empty text is
    // zero, and -0 gets no sign.
    const Case cases[] = {
        {"18446744073709551615", true, 0, {65535, 65535, 65535, 65535, 0}},
        {"-1", true, 0, {32768, 0, 0, 1, 1}},
        {"70000", true, 0, {0, 0, 1, 4464, 0}},
        {"", true, 0, {0, 0, 0, 0, 0}},
        {"-0", true, 0, {0, 0, 0, 0, 0}},
        {"-9223372036854775808", true, 0, {32768, 0, 0, 0, 1}},
        {"000000000000000000001", false, 1, {}},
        {"18446744073709551616", false, 1, {}},
        {"99999999999999999999", false, 1, {}},
        {"-9223372036854775809", false, 1, {}},
        {"+5", false, 0, {}},
        {"1.5", false, 0, {}},
        {"12a", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BigIntForm b;
        // Starts at -1, so a Parse that does not set it is noticed on success too.
        int tooLong = -1;
        EXPECT_EQ(b.Parse(c.text, &tooLong), c.ok);
        EXPECT_EQ(tooLong, c.tooLong);
        if (c.ok) {
            ExpectWords(b, c.words);
        }
    }
}

TEST(BigIntForm, ByteFormAndSignedValue) {
    // -42 as a server sends it: no mark in word 0.
    const uint8_t wire[] = {0, 0, 0, 0, 0, 0, 0x2A, 0, 0x01, 0};
    BigIntForm b;
    ASSERT_TRUE(b.Decode(wire, sizeof wire));
    int64_t v = 0;
    ASSERT_TRUE(b.ToInt64(&v));
    EXPECT_EQ(v, -42);
    EXPECT_EQ(b.ToDouble(), -42.0);
    EXPECT_EQ(Text(b), "-42");
    // One byte short of the full form has to be refused.
    EXPECT_FALSE(b.Decode(wire, sizeof wire - 1));

    uint8_t out[BigIntForm::kSize];
    b.FromInt64(-42);
    b.Encode(out);
    EXPECT_EQ(0, std::memcmp(out, wire, sizeof out));

    b.FromLong(-42);  // the parameter form marks word 0
    b.Encode(out);
    const uint8_t marked[] = {0, 0x80, 0, 0, 0, 0, 0x2A, 0, 0x01, 0};
    EXPECT_EQ(0, std::memcmp(out, marked, sizeof out));
    ASSERT_TRUE(b.ToInt64(&v));
    EXPECT_EQ(v, -42);

    // The magnitude 2^63 has just the bit in word 0 that otherwise serves as the mark; it must
    // read back as INT64_MIN and not as 0.
    b.FromInt64(INT64_MIN);
    ASSERT_TRUE(b.ToInt64(&v));
    EXPECT_EQ(v, INT64_MIN);
    ASSERT_TRUE(b.Parse("18446744073709551615", nullptr));
    // 2^64 - 1 fits the form and its text, but not int64_t.
    EXPECT_FALSE(b.ToInt64(&v));
    EXPECT_EQ(Text(b), "18446744073709551615");
}

}  // namespace
