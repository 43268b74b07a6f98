/*
 * Runs one table of texts through both AllDigits and NumericChars, then checks null and counted
 * text.
 */
#include "types/numeric_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(NumericChecks, Table) {
    struct Case {
        const char* text;
        bool allDigits;
        bool numericChars;
    };
    // clang-format off
    const Case cases[] = {
        {"", true, true},          {"0123456789", true, true}, {"-1.5", false, true},
        {"+-..", false, true},     {"1e3", false, false},      {" 1", false, false},
        {"12/", false, false},     {"12:", false, false},      {"1,5", false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vordo::AllDigits(c.text), c.allDigits);
        EXPECT_EQ(vordo::NumericChars(c.text), c.numericChars);
    }
    // Null passes just as empty text does, and a length of 2 stops before the x. The last literal
    // is 1, NUL, 2, because an octal escape takes at most three digits; the count carries the
    // check onto the NUL, which is refused.
    EXPECT_TRUE(vordo::AllDigits(nullptr));
    EXPECT_TRUE(vordo::AllDigits("12x", 2));
    EXPECT_FALSE(vordo::NumericChars("1\0002", 3));
}

}  // namespace
