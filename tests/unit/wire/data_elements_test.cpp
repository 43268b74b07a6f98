/*
 * Compares the data elements with hex strings of their wire bytes, mostly in both directions, and
 * looks at the trace text, the memory use and the state left behind by a failure. Numbers travel
 * low byte first, and a list starts with a 16-bit count of its members. Many tests decode into an
 * element that already holds something, because a decode has to replace the old contents. The
 * allocation hook is global state: a test arms it right before the call under test and disarms it
 * right after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codec_support.h"
#include "wire/data_elements.h"

using namespace vordo;
using vcodec::Decode;
using vcodec::Encode;
using vcodec::FromHex;
using vcodec::ToHex;

namespace {

// One column in 26 bytes: count 1, name of length 2 (ID), length 4, nullability 0, empty owner,
// precision 10, scale 0, empty table, SQL type 4, not updatable. Empty strings still take their
// two length bytes.
const char* kIdColumn = "01 00  02 00 49 44  04 00 00 00  00 00  00 00  0A 00 00 00  00 00  00 00  04 00  00 00";

// Matches a whole line, with the process prefix removed by TraceTexts, and not a part of one.
bool HasLine(const std::string& log, const std::string& text) {
    auto lines = vcodec::TraceTexts(log);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST(ResultSetDescription, OneIntegerColumnNamedId) {
    ResultSetDescriptionElement e;
    // An ASSERT inside the lambda leaves only the lambda, so the count is asserted again before
    // Head is used.
    std::string log = vcodec::Traced("P2", [&] { ASSERT_TRUE(Decode(e, FromHex(kIdColumn)).ok); });
    ASSERT_EQ(e.List().Count(), 1u);
    ColumnDescription* c = e.List().Head();
    EXPECT_STREQ(c->name.Text(), "ID");
    EXPECT_EQ(c->length, 4u);
    EXPECT_EQ(c->nullability, 0);
    EXPECT_STREQ(c->owner.Text(), "");
    EXPECT_EQ(c->precision, 10u);
    EXPECT_EQ(c->scale, 0);
    EXPECT_STREQ(c->table.Text(), "");
    EXPECT_EQ(c->sqlType, 4);
    EXPECT_FALSE(c->updatable);
    EXPECT_EQ(e.ElementSize(), 26u);
    EXPECT_TRUE(HasLine(log, "P2: resultSetDescription.GetElement()"));
    EXPECT_TRUE(HasLine(log, "P2: sqlDataType.GetElement()=INTEGER"));
    EXPECT_TRUE(HasLine(log, "P2: nullability.GetElement()=NO_NULLS"));

    // The server's direction writes the same bytes back.
    EXPECT_EQ(ToHex(Encode(e)), ToHex(FromHex(kIdColumn)));
}

// A name the engine made longer than an element holds travels as its first
// 65535 bytes; a blank at the cut is dropped, and the size written in
// advance still matches the bytes.
TEST(ResultSetDescription, AnOverlongNameIsCutAndTheSizeMatchesTheBytes) {
    ResultSetDescriptionElement e;
    ASSERT_TRUE(Decode(e, FromHex(kIdColumn)).ok);
    ColumnDescription* c = e.List().Head();
    // The cut after 65535 bytes leaves 65534 n and one blank. Dropping the blank gives length
    // 65534, or 0xFFFE, which is FE FF on the wire.
    std::string name = std::string(65534, 'n') + "  tail";
    ASSERT_TRUE(c->name.SetString(name.c_str()));
    std::string bytes = Encode(e);
    EXPECT_EQ(e.ElementSize(), bytes.size());
    // The name's length comes right after the two bytes of the count.
    EXPECT_EQ(ToHex(bytes.substr(2, 2)), "FE FF");
}

TEST(ResultSetDescription, EmptyIsTwoBytesAndReplacesThePreviousColumns) {
    ResultSetDescriptionElement e;
    ASSERT_TRUE(Decode(e, FromHex(kIdColumn)).ok);
    // Decoded into the element that still holds the ID column, which must be gone afterwards.
    vcodec::Decoded d = Decode(e, FromHex("00 00"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, 2u);
    EXPECT_EQ(e.List().Count(), 0u);
    EXPECT_EQ(ToHex(Encode(e)), "00 00");
}

TEST(ResultSetDescription, AnyNonZeroUpdatableValueIsUpdatable) {
    std::string bytes = FromHex(kIdColumn);
    // The updatable flag is the last 16-bit number, so this is its low byte.
    bytes[bytes.size() - 2] = 7;
    ResultSetDescriptionElement e;
    ASSERT_TRUE(Decode(e, bytes).ok);
    EXPECT_TRUE(e.List().Head()->updatable);
}

TEST(ResultSetDescription, MemoryFailureDiscardsTheUnfinishedColumn) {
    // substr(2) removes the count of the one-column form, so that two columns can follow a count
    // of 2.
    std::string two = FromHex("02 00") + FromHex(kIdColumn).substr(2) + FromHex(kIdColumn).substr(2);
    // Moves the failure from the first to the eleventh allocation. Where the decode needs fewer
    // than n it succeeds, and that round proves nothing.
    for (unsigned long n = 1; n < 12; ++n) {
        ResultSetDescriptionElement e;
        ArmAllocationFailure(n);
        vcodec::Decoded d = Decode(e, two);
        ArmAllocationFailure(0);
        if (d.ok)
            continue;
        EXPECT_EQ(d.status, STATUS_MEMORY) << n;
        // One finished column may stay in the list, but the one being read when memory ran out may
        // not.
        EXPECT_LE(e.List().Count(), 1u) << n;
    }
}

struct FetchDataCase {
    const char* what;
    uint16_t column;
    const char* data;  // hex, or null for NULL
    const char* bytes;
};

class FetchData : public testing::TestWithParam<FetchDataCase> {};

// Encodes from Set and compares the bytes, then decodes the same bytes into a fresh element, so an
// error shared by both directions cannot hide.
TEST_P(FetchData, BothDirections) {
    const FetchDataCase& c = GetParam();
    std::string data = c.data ? FromHex(c.data) : std::string();
    FetchDataElement out;
    ASSERT_TRUE(out.Set(c.column, data.data(), static_cast<uint32_t>(data.size()), c.data == nullptr));
    EXPECT_EQ(ToHex(Encode(out)), ToHex(FromHex(c.bytes))) << c.what;
    EXPECT_EQ(out.ElementSize(), FromHex(c.bytes).size());

    FetchDataElement in;
    std::string log = vcodec::Traced("P2", [&] { ASSERT_TRUE(Decode(in, FromHex(c.bytes)).ok); });
    EXPECT_EQ(in.ColumnNumber(), c.column);
    EXPECT_EQ(in.IsNull(), c.data == nullptr);
    // Builds the string only for a non-zero length, so Data is not touched for an empty or NULL
    // value.
    std::string got = in.Length() ? std::string(reinterpret_cast<const char*>(in.Data()), in.Length()) : "";
    EXPECT_EQ(got, data);
    char title[128];
    snprintf(title, sizeof title, "fetchData.GetElement() column=%u, nullFlag=%d, length=%zu", c.column, c.data ? 0 : 1,
             data.size());
    EXPECT_TRUE(HasLine(log, title)) << log;
}

// The header has 7 bytes: column (2), null flag (1) and length (4); the data follows. NULL and an
// empty value both have length 0 and differ only in the flag.
INSTANTIATE_TEST_SUITE_P(Values, FetchData,
                         testing::Values(FetchDataCase{"integer 5 in column 2", 2, "05 00 00 00",
                                                       "02 00 00 04 00 00 00 05 00 00 00"},
                                         FetchDataCase{"NULL in column 2", 2, nullptr, "02 00 01 00 00 00 00"},
                                         FetchDataCase{"empty value", 1, "", "01 00 00 00 00 00 00"}));

TEST(FetchData, NullMayCarryBytesThatAreReadPast) {
    FetchDataElement e;
    // The length 2 covers AA BB although the value is NULL. The element ends after 7 + 2 = 9
    // bytes; if AA BB were left unread, whatever follows, here 64 00, would be read from the wrong
    // place.
    vcodec::Decoded d = Decode(e, FromHex("02 00 01 02 00 00 00 AA BB 64 00"));
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(e.IsNull());
    EXPECT_EQ(d.consumed, 9u);
}

TEST(FetchData, CopyTakesAllFourValues) {
    FetchDataElement a, b;
    ASSERT_TRUE(a.Set(3, "xyz", 3, false));
    ASSERT_TRUE(b.CopyFrom(&a));
    EXPECT_EQ(b.ColumnNumber(), 3);
    EXPECT_FALSE(b.IsNull());
    ASSERT_EQ(b.Length(), 3u);
    EXPECT_EQ(memcmp(b.Data(), "xyz", 3), 0);
    // The copy must have its own bytes, or it would depend on the lifetime of the first element.
    EXPECT_NE(b.Data(), a.Data());
}

TEST(FetchData, ALengthBeyondTheFrameIsRefusedBeforeAnyAllocation) {
    FetchDataElement e;
    unsigned long before = AllocationCount();
    ArmAllocationFailure(0);
    // The length claims 0xFFFFFFFF bytes where two are left. It has to be compared with the rest
    // of the frame first, or a damaged frame could ask for 4 GB.
    vcodec::Decoded d = Decode(e, FromHex("01 00 00 FF FF FF FF 01 02"));
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.status, STATUS_INTERNAL);
    EXPECT_EQ(AllocationCount(), before);
}

TEST(FetchDataSet, EmptyAndTwoValuesInTheOrderReceived) {
    FetchDataSetElement e;
    ASSERT_TRUE(Decode(e, FromHex("00 00")).ok);
    EXPECT_EQ(e.List().Count(), 0u);
    // Column 2 arrives before column 1 on purpose: the list keeps the order of arrival and does
    // not sort by number.
    ASSERT_TRUE(Decode(e, FromHex("02 00  02 00 01 00 00 00 00  01 00 00 01 00 00 00 41")).ok);
    ASSERT_EQ(e.List().Count(), 2u);
    EXPECT_EQ(e.List().Head()->ColumnNumber(), 2);
    EXPECT_EQ(FetchDataList::NextOf(e.List().Head())->ColumnNumber(), 1);
    EXPECT_EQ(ToHex(Encode(e)), ToHex(FromHex("02 00  02 00 01 00 00 00 00  01 00 00 01 00 00 00 41")));
}

// A fetchDataSet of (column, data) values; null data for NULL.
std::string RowBytes(const std::vector<std::pair<uint16_t, const char*>>& values) {
    auto put16 = [](std::string& out, uint32_t v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
    std::string out;
    put16(out, static_cast<uint32_t>(values.size()));
    for (const auto& [column, data] : values) {
        // strlen sets the size, so test data cannot contain a NUL.
        uint32_t n = data ? static_cast<uint32_t>(strlen(data)) : 0;
        put16(out, column);
        out += char(data ? 0 : 1);
        // The 32-bit length is written as its low half, then its high half, which gives the same
        // bytes as one number with the low byte first.
        put16(out, n & 0xFFFF);
        put16(out, n >> 16);
        out += data ? data : "";
    }
    return out;
}

// One set decoded row after row, as the fetch of a cursor does: each time it
// holds exactly the new row, whatever the rows before it held, and a value
// no longer than the room kept for it allocates nothing.
TEST(FetchDataSet, DecodedAgainHoldsExactlyTheNewRow) {
    const std::string longer(100, 'L'), shorter(60, 'S');
    struct Step {
        const char* what;
        std::vector<std::pair<uint16_t, const char*>> row;
        bool allocates;
    };
    // In the second step 60 bytes fit the room made for 100. The third step adds a member and so
    // allocates even though that member is NULL. In the fourth the 100 bytes return to the room
    // that outlasted "d", and the single byte "e" needs no allocation in a member that was NULL.
    const Step steps[] = {
        {"first row", {{1, "a"}, {2, longer.c_str()}}, true},
        {"same shape", {{1, "b"}, {2, shorter.c_str()}}, false},
        {"a member more", {{1, "c"}, {2, "d"}, {3, nullptr}}, true},
        {"long value in the kept room", {{1, "h"}, {2, longer.c_str()}, {3, "e"}}, false},
        {"fewer members", {{3, "f"}}, false},
        {"a long value in a member that had none", {{1, "g"}, {2, longer.c_str()}}, true},
        {"empty", {}, false},
    };
    FetchDataSetElement e;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Built before the counter is armed, so only the decode is measured.
        std::string bytes = RowBytes(step.row);
        ArmAllocationFailure(~0ul);  // counts, never fails
        vcodec::Decoded d = Decode(e, bytes);
        // The count must not include the vector in which the Decode helper copies the bytes, since
        // some steps expect 0.
        unsigned long allocations = AllocationCount();
        ArmAllocationFailure(0);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(allocations > 0, step.allocates) << allocations;
        // Asserted before the walk below, which takes one member for each value of the row and
        // would otherwise run past the end of a shorter list.
        ASSERT_EQ(e.List().Count(), step.row.size());
        EXPECT_EQ(ToHex(Encode(e)), ToHex(bytes));
        const FetchDataElement* value = e.List().Head();
        for (const auto& [column, data] : step.row) {
            EXPECT_EQ(value->ColumnNumber(), column);
            EXPECT_EQ(value->IsNull(), data == nullptr);
            value = FetchDataList::NextOf(value);
        }
    }
}

// The room of a huge value goes with the next row: a cursor does not hold
// it for the rest of its rows.
TEST(FetchDataSet, TheRoomOfAHugeValueIsNotKept) {
    const std::string huge(100000, 'H'), longer(100, 'L');
    FetchDataSetElement e;
    ASSERT_TRUE(Decode(e, RowBytes({{1, longer.c_str()}})).ok);
    // Taken while the element holds room for the 100-byte value; this is the baseline for the last
    // check.
    long withLongRoom = LiveAllocations();
    ASSERT_TRUE(Decode(e, RowBytes({{1, huge.c_str()}})).ok);
    EXPECT_EQ(e.List().Head()->Length(), huge.size());
    ASSERT_TRUE(Decode(e, RowBytes({{1, "a"}})).ok);
    // The huge value took the place of the long room, and its own room goes when "a" arrives. A
    // one-byte value needs no separate room, so one live allocation fewer remains than at the
    // baseline.
    EXPECT_EQ(LiveAllocations(), withLongRoom - 1) << "the huge room is freed, the long one was replaced";
}

// A row that ends early or whose member cannot get its room leaves the
// members before the faulty one: never one of an earlier row.
TEST(FetchDataSet, AFailedDecodeKeepsOnlyTheMembersReadBeforeIt) {
    const std::string longer(100, 'L');
    FetchDataSetElement e;
    ASSERT_TRUE(Decode(e, RowBytes({{1, "a"}, {2, "b"}, {3, "c"}})).ok);
    std::string cut = RowBytes({{4, "x"}, {5, "y"}, {6, "z"}});
    // A one-byte value takes 7 + 1 = 8 bytes. Without the last three, the third member has 5 bytes
    // left and breaks off inside its header, after members 4 and 5 were read whole.
    cut.resize(cut.size() - 3);
    vcodec::Decoded d = Decode(e, cut);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.status, STATUS_INTERNAL);
    ASSERT_EQ(e.List().Count(), 2u);
    EXPECT_EQ(e.List().Tail()->ColumnNumber(), 5);

    // The value "p" needs no allocation, so the first one to fail is the room for the 100 bytes of
    // column 8. Only column 7 was finished by then.
    ArmAllocationFailure(1);
    d = Decode(e, RowBytes({{7, "p"}, {8, longer.c_str()}, {9, "q"}}));
    ArmAllocationFailure(0);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.status, STATUS_MEMORY);
    ASSERT_EQ(e.List().Count(), 1u);
    EXPECT_EQ(e.List().Head()->ColumnNumber(), 7);
    // After both failures the same set must still decode a good row.
    ASSERT_TRUE(Decode(e, RowBytes({{8, longer.c_str()}})).ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.List().Head()->Data()), e.List().Head()->Length()), longer);
}

struct ParameterCase {
    const char* what;
    uint16_t number;
    int32_t sqlType;
    const char* data;  // hex, or null for NULL
    const char* bytes;
    // The trace text after the method name, as PutElement writes it.
    const char* title;
};

class ParameterData : public testing::TestWithParam<ParameterCase> {};

// Here the trace is taken while encoding. The decoded side is compared by its length, not by its
// data bytes.
TEST_P(ParameterData, BothDirections) {
    const ParameterCase& c = GetParam();
    std::string data = c.data ? FromHex(c.data) : std::string();
    ParameterDataElement out;
    ASSERT_TRUE(out.Set(c.number, c.sqlType, data.data(), static_cast<uint32_t>(data.size()), c.data == nullptr));
    std::string bytes;
    std::string log = vcodec::Traced("P2", [&] { bytes = Encode(out); });
    EXPECT_EQ(ToHex(bytes), ToHex(FromHex(c.bytes))) << c.what;
    EXPECT_TRUE(HasLine(log, std::string("parameterDataElement.PutElement() ") + c.title)) << log;

    ParameterDataElement in;
    ASSERT_TRUE(Decode(in, FromHex(c.bytes)).ok);
    EXPECT_EQ(in.ParameterNumber(), c.number);
    EXPECT_EQ(in.SqlType(), c.sqlType);
    EXPECT_EQ(in.IsNull(), c.data == nullptr);
    EXPECT_EQ(in.Length(), data.size());
}

// The header has 9 bytes: number (2), SQL type (2), null flag (1) and length (4). The type is
// signed: -7 travels as F9 FF and has to come back negative. Type 93 has no name, which affects
// only the trace and not the bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, ParameterData,
    testing::Values(ParameterCase{"integer 5", 1, 4, "05 00 00 00", "01 00 04 00 00 04 00 00 00 05 00 00 00",
                                  "#1 type=INTEGER, nullFlag=0, length=4"},
                    ParameterCase{"NULL varchar", 3, 12, nullptr, "03 00 0C 00 01 00 00 00 00",
                                  "#3 type=VARCHAR, nullFlag=1, length=0"},
                    ParameterCase{"negative SQL type", 2, -7, "01", "02 00 F9 FF 00 01 00 00 00 01",
                                  "#2 type=BIT, nullFlag=0, length=1"},
                    ParameterCase{"unnamed SQL type", 1, 93, "", "01 00 5D 00 00 00 00 00 00",
                                  "#1 type=<unknown>, nullFlag=0, length=0"}));

TEST(ParameterDataSet, EmptyListOrNoneIsTwoZeroBytes) {
    ParameterDataSetElement e;
    EXPECT_EQ(ToHex(Encode(e)), "00 00");
    // No list at all has to be written like an empty one, not dereferenced.
    e.SetList(nullptr);
    EXPECT_EQ(ToHex(Encode(e)), "00 00");
}

TEST(ParameterDataSet, SetListTakesTheMembersInOrder) {
    ParameterDataSetElement e;
    auto* list = new ParameterDataList;
    // The numbers 1 and 3 leave a gap: they are sent as set and not renumbered by position.
    for (uint16_t n : {1, 3}) {
        auto* p = new ParameterDataElement;
        // The length is passed as 4 because the data contains NULs.
        ASSERT_TRUE(p->Set(n, 4, "\x05\0\0\0", 4, false));
        list->Append(p);
    }
    // From here on the set owns the list and its members; the test does not delete them.
    e.SetList(list);
    EXPECT_EQ(ToHex(Encode(e)), ToHex(FromHex("02 00 01 00 04 00 00 04 00 00 00 05 00 00 00 "
                                              "03 00 04 00 00 04 00 00 00 05 00 00 00")));
    ParameterDataSetElement back;
    ASSERT_TRUE(Decode(back, Encode(e)).ok);
    EXPECT_EQ(back.List().Count(), 2u);
}

TEST(NativeLengthValues, ThirteenValuesInOrder) {
    // Thirteen 16-bit numbers make the 26 bytes named in the trace. No count precedes them,
    // because their number is fixed.
    const char* bytes = "08 00 01 00 06 00 11 00 08 00 08 00 04 00 11 00 04 00 02 00 06 00 10 00 01 00";
    NativeLengthValuesElement e;
    std::string log = vcodec::Traced("P2", [&] { ASSERT_TRUE(Decode(e, FromHex(bytes)).ok); });
    const uint16_t expected[13] = {8, 1, 6, 17, 8, 8, 4, 17, 4, 2, 6, 16, 1};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(e.values[i], expected[i]) << i;
    EXPECT_TRUE(HasLine(log, "nativeLengthValues.GetElement()"));
    EXPECT_TRUE(HasLine(log, "buffer contains 26 bytes of data"));
    EXPECT_EQ(ToHex(Encode(e)), ToHex(FromHex(bytes)));
}

// The notices of a reply: the records in the order raised, and a frame
// cut anywhere inside them refused whole, nothing of it kept.
TEST(Notices, RecordsInOrderAndCutFramesRefused) {
    // After the count 2, a record holds its state with a length, a 16-bit native code and its text
    // with a length. The first has state 01000, code 0 and 13 bytes of text; the second has 01P01,
    // code 7 and "x".
    const char* bytes =
        "02 00  05 00 30 31 30 30 30  00 00  0D 00 4E 4F 54 49 43 45 3A 20 68 65 6C 6C 6F"
        "  05 00 30 31 50 30 31  07 00  01 00 78";
    NoticesElement e;
    ASSERT_TRUE(Decode(e, FromHex(bytes)).ok);
    ASSERT_EQ(e.List().Count(), 2u);
    const NoticeRecord* first = e.List().Head();
    EXPECT_STREQ(first->state.Text(), "01000");
    EXPECT_STREQ(first->text.Text(), "NOTICE: hello");
    const NoticeRecord* second = NoticeList::NextOf(first);
    EXPECT_STREQ(second->state.Text(), "01P01");
    EXPECT_EQ(second->native, 7);
    EXPECT_EQ(ToHex(Encode(e)), ToHex(FromHex(bytes)));
    std::string whole = FromHex(bytes);
    // Tries each shorter length, down to no bytes at all, on the element that held both records.
    // Even when the first record arrives whole the list must end up empty, unlike a fetchDataSet,
    // which keeps the members before the fault.
    for (size_t n = 0; n < whole.size(); ++n) {
        vcodec::Decoded d = Decode(e, whole.substr(0, n));
        EXPECT_FALSE(d.ok) << n;
        EXPECT_EQ(d.status, STATUS_INTERNAL) << n;
        EXPECT_EQ(e.List().Count(), 0u) << n;
    }
    e.Clear();
    EXPECT_EQ(ToHex(Encode(e)), "00 00");
}

struct PrecisionCase {
    int32_t sqlType;
    uint32_t length;
    uint32_t precision;
    uint32_t effective;
};

class EffectivePrecision : public testing::TestWithParam<PrecisionCase> {};

// The character rows 12, 1 and -1 give the length: type 1 with length 5 and precision 9 gives 5.
// Type 2 gives its precision, 15, and not its length of 8.
TEST_P(EffectivePrecision, LengthForCharacterTypesPrecisionOtherwise) {
    ColumnDescription c;
    c.sqlType = GetParam().sqlType;
    c.length = GetParam().length;
    c.precision = GetParam().precision;
    EXPECT_EQ(c.EffectivePrecision(), GetParam().effective);
}

INSTANTIATE_TEST_SUITE_P(Types, EffectivePrecision,
                         testing::Values(PrecisionCase{12, 30, 0, 30}, PrecisionCase{1, 5, 9, 5},
                                         PrecisionCase{-1, 100, 0, 100}, PrecisionCase{2, 8, 15, 15}));

}  // namespace
