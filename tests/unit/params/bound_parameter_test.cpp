/*
 * Checks how a bound parameter keeps track of its current value, which is either the application's
 * bound buffer or data the record has accumulated itself. Append moves from the first state to the
 * second, while SetCurrent and Rebind release accumulated data and point elsewhere. The flag
 * ownsCurrent tells the two apart and decides what is freed. The tests also cover failed
 * allocations and the release of records through their list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "types/bound_parameter.h"

using vordo::BoundParameter;

namespace {

// Valid only after a successful Append. The text is built from the stored length because the data
// has no terminator and may contain NULs.
std::string Accumulated(const BoundParameter& p) {
    EXPECT_TRUE(p.ownsCurrent);
    return std::string(static_cast<const char*>(p.currentValue), static_cast<size_t>(p.accumulatedLength));
}

TEST(BoundParameter, ConstructionReadsFromTheBoundBuffer) {
    char buffer[8] = {};
    SQLLEN length = 3;
    BoundParameter p(SQL_C_CHAR, &length, buffer, 0, 20, SQL_PARAM_OUTPUT, 2, SQL_DECIMAL, 8);
    EXPECT_EQ(p.currentValue, buffer);
    EXPECT_EQ(p.rgbValue, buffer);
    EXPECT_EQ(p.pcbValue, &length);
    EXPECT_EQ(p.ipar, 0);
    EXPECT_EQ(p.cbColDef, 20u);
    EXPECT_EQ(p.fParamType, SQL_PARAM_OUTPUT);
    EXPECT_EQ(p.ibScale, 2);
    EXPECT_EQ(p.fSqlType, SQL_DECIMAL);
    EXPECT_EQ(p.cbValueMax, 8);
    EXPECT_EQ(p.convertedValue, nullptr);
    EXPECT_EQ(p.convertedLength, 0u);
    // Before any conversion the converted value counts as null, with no buffer and length 0.
    EXPECT_TRUE(p.convertedNull);
    EXPECT_FALSE(p.ownsCurrent);
}

struct PiecesCase {
    const char* name;
    std::vector<std::pair<const char*, SQLLEN>> pieces;
    // A std::string, so that a case with an embedded NUL can give its length and keep the bytes
    // after it.
    std::string expected;
};

class AppendPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(AppendPieces, JoinsThemWithoutATerminator) {
    const PiecesCase& c = GetParam();
    int bound = 0;
    // The bound length 99 matches no case's total, so an Append that overwrote cbValueMax would be
    // noticed.
    BoundParameter p(SQL_C_CHAR, nullptr, &bound, 1, 0, SQL_PARAM_INPUT, 0, SQL_VARCHAR, 99);
    for (const auto& piece : c.pieces)
        ASSERT_TRUE(p.Append(piece.first, piece.second));
    EXPECT_EQ(Accumulated(p), c.expected);
    // The supplied length is the sum over the pieces: 10, 0 and 5 give 15, and two SQL_NTS pieces
    // "abc" and "de" give 5.
    EXPECT_EQ(p.SuppliedLength(), static_cast<SQLLEN>(c.expected.size()));
    EXPECT_EQ(p.cbValueMax, 99) << "the bound buffer length is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppendPieces,
    testing::Values(PiecesCase{"TenZeroFive", {{"0123456789", 10}, {"xyz", 0}, {"abcde", 5}}, "0123456789abcde"},
                    PiecesCase{"NtsDropsTheNul", {{"abc", SQL_NTS}, {"de", SQL_NTS}}, "abcde"},
                    PiecesCase{"LengthCutsThePiece", {{"abcdef", 2}}, "ab"}, PiecesCase{"EmptyOnly", {{"", 0}}, ""},
                    PiecesCase{"EmbeddedNulKept", {{"a\0b", 3}}, std::string("a\0b", 3)}),
    [](const testing::TestParamInfo<PiecesCase>& i) { return i.param.name; });

TEST(BoundParameter, SetFreesAccumulatedDataAndPointsAtTheGivenValue) {
    int bound = 0;
    BoundParameter p(SQL_C_CHAR, nullptr, &bound, 1, 0, SQL_PARAM_INPUT, 0, SQL_VARCHAR, 0);
    ASSERT_TRUE(p.Append("abc", 3));
    ASSERT_TRUE(p.Append("de", 2));
    // Null is a valid current value, and the next Append must not join onto the freed "abcde".
    p.SetCurrent(nullptr);
    EXPECT_EQ(p.currentValue, nullptr);
    EXPECT_FALSE(p.ownsCurrent);
    // A piece after Set starts afresh.
    ASSERT_TRUE(p.Append("x", 1));
    EXPECT_EQ(Accumulated(p), "x");
    int other = 0;
    p.SetCurrent(&other);
    EXPECT_EQ(p.currentValue, &other);
    EXPECT_FALSE(p.ownsCurrent);
}

TEST(BoundParameter, RebindDropsEverythingButTheNumber) {
    char first[4] = {}, second[4] = {};
    SQLLEN l1 = 0, l2 = 0;
    BoundParameter p(SQL_C_CHAR, &l1, first, 2, 10, SQL_PARAM_INPUT, 0, SQL_VARCHAR, 4);
    ASSERT_TRUE(p.Append("abc", 3));
    // Gives the record a converted buffer as well, so that Rebind has both kinds of owned memory
    // to drop.
    ASSERT_NE(p.TakeConverted(4), nullptr);
    p.Rebind(SQL_C_LONG, &l2, second, 5, SQL_PARAM_INPUT_OUTPUT, 1, SQL_INTEGER, 0);
    EXPECT_EQ(p.ipar, 2);
    EXPECT_EQ(p.currentValue, second);
    EXPECT_EQ(p.rgbValue, second);
    EXPECT_EQ(p.pcbValue, &l2);
    EXPECT_EQ(p.fCType, SQL_C_LONG);
    EXPECT_EQ(p.fSqlType, SQL_INTEGER);
    EXPECT_EQ(p.cbColDef, 5u);
    EXPECT_EQ(p.fParamType, SQL_PARAM_INPUT_OUTPUT);
    EXPECT_EQ(p.ibScale, 1);
    EXPECT_EQ(p.cbValueMax, 0);
    EXPECT_FALSE(p.ownsCurrent);
    EXPECT_EQ(p.SuppliedLength(), 0);
    EXPECT_EQ(p.convertedValue, nullptr);
    EXPECT_TRUE(p.convertedNull);
}

TEST(BoundParameter, AppendWithoutMemoryKeepsTheEarlierPieces) {
    int bound = 0;
    BoundParameter p(SQL_C_BINARY, nullptr, &bound, 1, 0, SQL_PARAM_INPUT, 0, SQL_VARBINARY, 0);
    ASSERT_TRUE(p.Append("abc", 3));
    // The failure is armed after "abc" is stored, so it hits the growth for "de". A failed growth
    // must leave the old data and its length usable.
    vordo::ArmAllocationFailure(1);
    EXPECT_FALSE(p.Append("de", 2));
    vordo::ArmAllocationFailure(0);
    EXPECT_EQ(Accumulated(p), "abc");
    // The first piece without memory leaves no data and points nowhere.
    BoundParameter q(SQL_C_BINARY, nullptr, &bound, 1, 0, SQL_PARAM_INPUT, 0, SQL_VARBINARY, 0);
    vordo::ArmAllocationFailure(1);
    EXPECT_FALSE(q.Append("de", 2));
    vordo::ArmAllocationFailure(0);
    EXPECT_FALSE(q.ownsCurrent);
    EXPECT_EQ(q.SuppliedLength(), 0);
}

TEST(BoundParameter, DestroyingTheListFreesWhatEachRecordOwns) {
    // The sanitizer build's leak checker sees a record that keeps its data.
    vordo::ParameterList list;
    int bound = 0;
    // The list takes over the record, so DeleteAll frees it and p must not be used afterwards.
    auto* p = new BoundParameter(SQL_C_CHAR, nullptr, &bound, 1, 0, SQL_PARAM_INPUT, 0, SQL_CHAR, 0);
    ASSERT_NE(p, nullptr);
    list.Append(p);
    ASSERT_TRUE(p->Append("owned", 5));
    ASSERT_NE(p->TakeConverted(6), nullptr);
    list.DeleteAll();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
