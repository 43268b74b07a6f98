/*
 * Pins down how String takes text with ODBC lengths, drops trailing spaces, appends, and reacts to
 * a failed allocation. SetCase rows drive SetString with explicit lengths; the plain tests cover
 * Concatenate and the failures forced by ArmAllocationFailure, which is set back to 0 before the
 * next step.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "core/string.h"

using vordo::String;

namespace {

struct SetCase {
    const char* source;
    // A byte count, or one of ODBC's negative codes; -3 reads up to the NUL.
    int32_t length;
    const char* expected;
};

class StringSet : public testing::TestWithParam<SetCase> {};

TEST_P(StringSet, TakesOdbcLengthsAndDropsTrailingBlanks) {
    const SetCase& c = GetParam();
    String s;
    ASSERT_TRUE(s.SetString(c.source, c.length));
    EXPECT_STREQ(s.Text(), c.expected);
    EXPECT_EQ(s.Length(), strlen(c.expected));
    EXPECT_TRUE(s.IsSet()) << "a set string always has a buffer";
}

INSTANTIATE_TEST_SUITE_P(Cases, StringSet,
                         testing::Values(SetCase{"abc   ", -3, "abc"},   // SQL_NTS
                                         SetCase{"   ", 3, ""},        // blanks only
                                         SetCase{"abcdef", 3, "abc"},  // count wins
                                         SetCase{"abc", -1, ""},       // SQL_NULL_DATA
                                         SetCase{nullptr, 5, ""},      // no source
                                         SetCase{"a\tb\t ", -3, "a\tb\t"},  // only spaces dropped
                                         SetCase{" lead", -3, " lead"},
                                         SetCase{"abc", -7, ""}));     // other negative: empty

TEST(String, ConcatenateDropsTheAppendedTrailingBlanks) {
    String s;
    ASSERT_TRUE(s.SetString("a"));
    ASSERT_TRUE(s.Concatenate("b "));
    EXPECT_STREQ(s.Text(), "ab");
    // Appending a null pointer succeeds and changes nothing.
    ASSERT_TRUE(s.Concatenate(static_cast<const char*>(nullptr)));
    EXPECT_STREQ(s.Text(), "ab");
    EXPECT_EQ(s.Length(), 2u);
}

// A String without a buffer can be appended to directly; no SetString is needed first.
TEST(String, ConcatenateOntoNeverSetString) {
    String s;
    EXPECT_FALSE(s.IsSet());
    ASSERT_TRUE(s.Concatenate("[QTX]"));
    EXPECT_STREQ(s.Text(), "[QTX]");
}

// The two failures differ: Concatenate keeps the old text, while SetString loses it and leaves the
// string unset with length 0. A caller must not count on the previous value after a failed
// SetString.
TEST(String, AllocationFailureLeavesSetClearedAndConcatenateUnchanged) {
    String s;
    ASSERT_TRUE(s.SetString("keep"));
    vordo::ArmAllocationFailure(1);
    EXPECT_FALSE(s.Concatenate("more"));
    vordo::ArmAllocationFailure(0);
    EXPECT_STREQ(s.Text(), "keep");
    vordo::ArmAllocationFailure(1);
    EXPECT_FALSE(s.SetString("new"));
    vordo::ArmAllocationFailure(0);
    EXPECT_FALSE(s.IsSet());
    EXPECT_EQ(s.Length(), 0u);
}

}  // namespace
