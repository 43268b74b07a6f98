/*
 * Exercises a string that keeps short texts in the object and longer ones on the heap. A table of
 * cases drives SetString through the ODBC length conventions, and the remaining tests cover
 * appending, failed allocations and the border between the two kinds of storage. The armed
 * allocation failure is state outside the string, so the test that uses it disarms it after each
 * attempt, before going on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/string.h"

using vordo::String;

namespace {

// One SetString call and the text it must leave. A length of zero or more is a byte count, cut
// before blanks are dropped: "abcdef" with 3 gives "abc", and three blanks with 3 give a text that
// is empty but still set.
struct SetCase {
    const char* source;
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
                         testing::Values(SetCase{"abc   ", -3, "abc"},      // SQL_NTS
                                         SetCase{"   ", 3, ""},             // blanks only
                                         SetCase{"abcdef", 3, "abc"},       // count wins
                                         SetCase{"abc", -1, ""},            // SQL_NULL_DATA
                                         SetCase{nullptr, 5, ""},           // no source
                                         SetCase{"a\tb\t ", -3, "a\tb\t"},  // only spaces dropped
                                         SetCase{" lead", -3, " lead"},
                                         SetCase{"abc", -7, ""}));  // other negative: empty

TEST(String, ConcatenateDropsTheAppendedTrailingBlanks) {
    String s;
    ASSERT_TRUE(s.SetString("a"));
    ASSERT_TRUE(s.Concatenate("b "));
    EXPECT_STREQ(s.Text(), "ab");
    // The cast makes the argument a plain text pointer, as Concatenate is also called with a
    // String. A null source succeeds and appends nothing.
    ASSERT_TRUE(s.Concatenate(static_cast<const char*>(nullptr)));
    EXPECT_STREQ(s.Text(), "ab");
    EXPECT_EQ(s.Length(), 2u);
}

TEST(String, ConcatenateOntoNeverSetString) {
    String s;
    EXPECT_FALSE(s.IsSet());
    ASSERT_TRUE(s.Concatenate("[QTX]"));
    EXPECT_STREQ(s.Text(), "[QTX]");
}

// Texts of kInlineCapacity bytes and more are the ones that allocate.
TEST(String, AllocationFailureLeavesSetClearedAndConcatenateUnchanged) {
    const std::string longText(String::kInlineCapacity, 'x');
    String s;
    ASSERT_TRUE(s.SetString("keep"));
    vordo::ArmAllocationFailure(1);
    EXPECT_FALSE(s.Concatenate(longText.c_str()));
    vordo::ArmAllocationFailure(0);
    EXPECT_STREQ(s.Text(), "keep");
    vordo::ArmAllocationFailure(1);
    // Unlike a failed Concatenate, a failed SetString does not keep the old text: "keep" is gone
    // and the string is back to unset, which differs from set and empty.
    EXPECT_FALSE(s.SetString(longText.c_str()));
    vordo::ArmAllocationFailure(0);
    EXPECT_FALSE(s.IsSet());
    EXPECT_EQ(s.Length(), 0u);
    vordo::ArmAllocationFailure(1);
    EXPECT_TRUE(s.SetString("short")) << "a short text needs no allocation";
    vordo::ArmAllocationFailure(0);
}

// Across the border between texts held in the object and on the heap, and
// from the string's own text, in both directions.
TEST(String, InlineAndHeapTextsAcrossTheBorder) {
    const uint32_t edge = String::kInlineCapacity;
    // The pairs cover both storages and the step between them: edge - 1 and 1 add up to exactly
    // edge, the shortest text that allocates, while edge and 0 start and stay on the heap.
    for (uint32_t first : {0u, 5u, edge - 1, edge, edge + 40}) {
        for (uint32_t second : {0u, 1u, edge - 1, edge, edge + 7}) {
            std::string a(first, 'a'), b(second, 'b');
            String s;
            ASSERT_TRUE(s.SetString(a.c_str()));
            ASSERT_TRUE(s.Concatenate(b.c_str()));
            EXPECT_EQ(std::string(s.Text()), a + b) << first << "+" << second;
            EXPECT_EQ(s.Length(), first + second);
            String t;
            ASSERT_TRUE(t.SetString(s));
            EXPECT_EQ(std::string(t.Text()), a + b);
            // From inside its own text: the tail, then the whole doubled.
            ASSERT_TRUE(t.SetString(t.Text() + first, static_cast<int32_t>(second)));
            // With first at edge + 40 and second at 1, a heap text shrinks to one byte read from
            // the very buffer it replaces, so the source must be copied before that buffer is
            // released.
            EXPECT_EQ(std::string(t.Text()), b);
            ASSERT_TRUE(t.Concatenate(t));
            EXPECT_EQ(std::string(t.Text()), b + b);
        }
    }
}

}  // namespace
