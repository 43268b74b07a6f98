/*
 * Pins the wire form and the trace output of the single protocol elements. Two parameterised
 * suites run tables of cases: one builds an element, encodes it and compares bytes, size and trace
 * lines, the other creates an element by its id and decodes bytes into it. A third cuts valid
 * forms short at each length and expects a refusal. The remaining tests cover texts too long for
 * their 16-bit count, failed allocations, and the agreement between the id table and the element
 * factory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "codec_support.h"
#include "base/trace.h"
#include "wire/element_factory.h"
#include "wire/elements.h"

using namespace vordo;
using vcodec::Decode;
using vcodec::Encode;
using vcodec::FromHex;
using vcodec::ToHex;

namespace {

// Matches a whole line, not a part of one: a trace line with anything added before or after the
// expected text does not count.
bool HasLine(const std::string& log, const std::string& text) {
    auto lines = vcodec::TraceTexts(log);
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Encoding: value set on the element, the exact bytes, and the trace lines.
struct EncodeCase {
    const char* what;
    // A function and not a finished element: the test framework copies its parameters, and a
    // unique_ptr cannot be copied. It also gives each run an element of its own.
    std::function<std::unique_ptr<CQElement>()> make;
    const char* bytes;
    // Lines that must appear in the log. Further lines may be there, and the order is not checked.
    std::vector<std::string> trace;
};

class Encoding : public testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, WritesTheBytesAndTraces) {
    const EncodeCase& c = GetParam();
    std::unique_ptr<CQElement> e = c.make();
    std::string bytes;
    std::string log = vcodec::Traced("P2", [&] { bytes = Encode(*e); });
    // The expected text goes through FromHex and ToHex so that both sides are spelled alike.
    // Worked values: 258 is 0x0102 and gives 02 01 00 00; -1000 as a 16-bit word is 0xFC18 and
    // gives 18 FC; 65537 is 0x10001, of which an enumerated element sends the low word, 01 00.
    EXPECT_EQ(ToHex(bytes), ToHex(FromHex(c.bytes))) << c.what;
    // The size an element announces has to equal the bytes it writes, count word included: an
    // empty string is 2 bytes, "SELECT 1" is 10.
    EXPECT_EQ(e->ElementSize(), FromHex(c.bytes).size()) << c.what;
    for (const std::string& line : c.trace)
        EXPECT_TRUE(HasLine(log, line)) << c.what << ": missing " << line << "\n" << log;
}

// T is named by the caller, F is deduced from the lambda. The returned function captures id and
// set by value, so it stays usable after the table expression that built it has ended.
template <class T, class F>
std::function<std::unique_ptr<CQElement>()> Make(Eid id, F set) {
    return [id, set] {
        auto e = std::make_unique<T>(id);
        set(*e);
        return std::unique_ptr<CQElement>(std::move(e));
    };
}

// One case a line, as laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, Encoding,
    testing::Values(
        EncodeCase{"empty string", Make<StringElement>(Eid::cursorName, [](StringElement&) {}), "00 00",
                   {"P2:  cursorName.PutElement()=\"\""}},
        EncodeCase{"string", Make<StringElement>(Eid::statement, [](StringElement& e) { e.value.SetString("SELECT 1"); }),
                   "08 00 53 45 4C 45 43 54 20 31", {"P2:  statement.PutElement()=\"SELECT 1\""}},
        EncodeCase{"password is masked in the trace",
                   Make<StringElement>(Eid::password, [](StringElement& e) { e.value.SetString("geheim"); }),
                   "06 00 67 65 68 65 69 6D", {std::string("P2:  password.PutElement()=\"") + kPasswordMask + "\""}},
        EncodeCase{"statement id 258", Make<UInt32Element>(Eid::statementId, [](UInt32Element& e) { e.value = 258; }),
                   "02 01 00 00", {"P2: statementId.PutElement()=258"}},
        EncodeCase{"max rows 500", Make<UInt32Element>(Eid::maxRows, [](UInt32Element& e) { e.value = 500; }),
                   "F4 01 00 00", {"P2: maxRows.PutElement()=500"}},
        EncodeCase{"negative row count", Make<Int32Element>(Eid::numberOfRows, [](Int32Element& e) { e.value = -1; }),
                   "FF FF FF FF", {"P2: numberOfRows.PutElement()=-1"}},
        EncodeCase{"scale", Make<Int16Element>(Eid::scale, [](Int16Element& e) { e.value = -2; }), "FE FF",
                   {"P2: scale.PutElement()=-2"}},
        EncodeCase{"vector 3, 5",
                   Make<UInt16VectorElement>(Eid::columnNumberVector,
                                             [](UInt16VectorElement& e) {
                                                 // The count comes first, as it makes the places that
                                                 // SetAt fills. SetAt takes the value and then the
                                                 // index, so SetAt(3, 0) puts 3 in the first place
                                                 // and the bytes are 02 00, 03 00, 05 00.
                                                 e.SetCount(2);
                                                 e.SetAt(3, 0);
                                                 e.SetAt(5, 1);
                                             }),
                   "02 00 03 00 05 00",
                   {"columnNumberVector.PutElement()", "buffer contains 6 bytes of data"}},
        EncodeCase{"empty vector", Make<UInt16VectorElement>(Eid::columnNumberVector, [](UInt16VectorElement&) {}),
                   "00 00", {"columnNumberVector.PutElement()", "buffer contains 2 bytes of data"}},
        EncodeCase{"all types",
                   Make<EnumeratedElement>(Eid::sqlDataType, [](EnumeratedElement& e) { e.value = 0; }), "00 00",
                   {"P2: sqlDataType.PutElement()=ALL_TYPES", "P2: sqlDataType.PutEnumeratedElement()=0"}},
        EncodeCase{"concurrency 3 has no name",
                   Make<EnumeratedElement>(Eid::concurrencyOption, [](EnumeratedElement& e) { e.value = 3; }), "03 00",
                   {"P2: concurrencyOption.PutElement()=<unknown>"}},
        EncodeCase{"rollback", Make<EnumeratedElement>(Eid::transactionType, [](EnumeratedElement& e) { e.value = 1; }),
                   "01 00", {"P2: transactionType.PutElement()=ROLLBACK"}},
        EncodeCase{"65537 loses its upper bits",
                   Make<EnumeratedElement>(Eid::freeOption, [](EnumeratedElement& e) { e.value = 65537; }), "01 00",
                   {"P2: freeOption.PutEnumeratedElement()=1"}},
        EncodeCase{"error code as a number",
                   Make<EnumeratedElement>(Eid::errorCode, [](EnumeratedElement& e) { e.value = -1000; }), "18 FC",
                   {"P2: errorCode.PutElement()=-1000", "P2: errorCode.PutEnumeratedElement()=-1000"}}));
// clang-format on

// Decoding: the bytes, the value read, how far the cursor moved, the trace.
struct DecodeCase {
    const char* what;
    Eid id;
    const char* bytes;
    std::string value;  // the value as text
    // Bytes the cursor has passed, which can differ from the length of the value: 05 00 with "abc"
    // and two blanks moves it by 2 + 5 = 7 although the value is three characters. Bytes after the
    // element are not counted.
    size_t consumed;
    std::vector<std::string> trace;
};

// Finds the concrete class by trying casts in turn and gives its value as text, so that one table
// can hold cases of different element classes. Numbers come out in decimal, a vector as its values
// joined by commas, as in "3,5".
std::string ValueText(CQElement& e) {
    if (auto* s = dynamic_cast<StringElement*>(&e))
        return s->value.Text();
    if (auto* n = dynamic_cast<EnumeratedElement*>(&e))
        return std::to_string(n->value);
    if (auto* n = dynamic_cast<Int16Element*>(&e))
        return std::to_string(n->value);
    if (auto* n = dynamic_cast<Int32Element*>(&e))
        return std::to_string(n->value);
    if (auto* n = dynamic_cast<UInt32Element*>(&e))
        return std::to_string(n->value);
    if (auto* v = dynamic_cast<UInt16VectorElement*>(&e)) {
        std::string out;
        for (uint16_t i = 0; i < v->Count(); ++i)
            out += (i ? "," : "") + std::to_string(v->At(i));
        return out;
    }
    // No case expects this text, so an element class that has no branch above fails its comparison
    // instead of passing by accident.
    return "?";
}

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, ReadsTheValueAndTraces) {
    const DecodeCase& c = GetParam();
    // The caller owns what CreateElement returns, and it is null for an id without a class, hence
    // the check before the element is used.
    std::unique_ptr<CQElement> e(CreateElement(c.id));
    ASSERT_TRUE(e);
    vcodec::Decoded d{};
    std::string log = vcodec::Traced("P2", [&] { d = Decode(*e, FromHex(c.bytes)); });
    // Fatal, because the value and the cursor position mean something only after a successful
    // decode.
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(ValueText(*e), c.value) << c.what;
    EXPECT_EQ(d.consumed, c.consumed) << c.what;
    for (const std::string& line : c.trace)
        EXPECT_TRUE(HasLine(log, line)) << c.what << ": missing " << line << "\n" << log;
}

// One case a line, as laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, Decoding,
    testing::Values(
        DecodeCase{"trailing blanks dropped, cursor past them", Eid::columnName, "05 00 61 62 63 20 20", "abc", 7,
                   {"P2:  columnName.GetElement()=\"abc\""}},
        DecodeCase{"password is masked", Eid::password, "02 00 61 62", "ab", 4,
                   {std::string("P2:  password.GetElement()=\"") + kPasswordMask + "\""}},
        DecodeCase{"return code -1", Eid::returnCode, "FF FF", "-1", 2,
                   {"P2: returnCode.GetEnumeratedElement()=-1", "P2: returnCode.GetElement()=RC_ERROR"}},
        DecodeCase{"return code 100", Eid::returnCode, "64 00", "100", 2, {"P2: returnCode.GetElement()=NO_DATA_FOUND"}},
        DecodeCase{"error code -1000", Eid::errorCode, "18 FC", "-1000", 2,
                   {"P2: errorCode.GetEnumeratedElement()=-1000", "P2: errorCode.GetElement()=-1000"}},
        DecodeCase{"unknown SQL type kept", Eid::sqlDataType, "F7 FF", "-9", 2, {"P2: sqlDataType.GetElement()=<unknown>"}},
        DecodeCase{"statement id", Eid::statementId, "02 01 00 00", "258", 4, {"P2: statementId.GetElement()=258"}},
        DecodeCase{"row count", Eid::numberOfRows, "FE FF FF FF", "-2", 4, {"P2: numberOfRows.GetElement()=-2"}},
        DecodeCase{"line number", Eid::lineNumber, "2A 00", "42", 2, {"P2: lineNumber.GetElement()=42"}},
        DecodeCase{"vector 3, 5", Eid::columnNumberVector, "02 00 03 00 05 00", "3,5", 6,
                   {"columnNumberVector.GetElement()", "buffer contains 4 bytes of data"}},
        DecodeCase{"empty vector is a plain line", Eid::columnNumberVector, "00 00", "", 2,
                   {"P2: columnNumberVector.GetElement()"}},
        DecodeCase{"bytes after the element are left", Eid::scale, "03 00 99", "3", 2, {}}));
// clang-format on

// Elements that need more bytes than the frame holds fail as malformed and
// never read beyond it: every proper prefix of a valid form.
struct ShortCase {
    Eid id;
    const char* bytes;
};

class ShortFrames : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortFrames, EveryPrefixIsRefused) {
    std::string full = FromHex(GetParam().bytes);
    // Starts at the empty frame and stops one byte before the full form. For the vector 02 00 03
    // 00 05 00 that is 0 to 5 bytes; the prefix of 4 holds the count 2 and one whole value, and
    // must still be refused.
    for (size_t n = 0; n < full.size(); ++n) {
        // A new element for each prefix, so that nothing read from a shorter one is left in it.
        std::unique_ptr<CQElement> e(CreateElement(GetParam().id));
        vcodec::Decoded d = Decode(*e, full.substr(0, n));
        EXPECT_FALSE(d.ok) << ElementIdName(GetParam().id) << " prefix " << n;
        // This status tells a malformed frame from a failed allocation, which is reported as
        // STATUS_MEMORY.
        EXPECT_EQ(d.status, STATUS_INTERNAL);
    }
}

// One case a line, as laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, ShortFrames,
                         testing::Values(ShortCase{Eid::scale, "01 00"}, ShortCase{Eid::numberOfRows, "01 00 00 00"},
                                         ShortCase{Eid::statementId, "01 00 00 00"},
                                         ShortCase{Eid::returnCode, "01 00"},
                                         ShortCase{Eid::columnNumberVector, "02 00 03 00 05 00"},
                                         ShortCase{Eid::tableName, "03 00 61 62 63"},
                                         ShortCase{Eid::fetchData, "02 00 00 04 00 00 00 05 00 00 00"},
                                         ShortCase{Eid::parameterDataElement, "01 00 04 00 00 04 00 00 00 05 00 00 00"},
                                         ShortCase{Eid::fetchDataSet, "01 00 02 00 01 00 00 00 00"},
                                         ShortCase{Eid::nativeLengthValues,
                                                   "08 00 01 00 06 00 08 00 08 00 08 00 04 00 08 00 04 00 02 00 06 00 10 00 01 00"},
                                         ShortCase{Eid::resultSetDescription,
                                                   "01 00 02 00 49 44 04 00 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 04 00 00 00"}));
// clang-format on

// The count is 16 bits: a longer text is refused, never cut, by every form of
// setting it; trailing blanks do not count, since they are not sent.
TEST(StringElement, ATextLongerThanItsCountIsRefusedAndLeavesTheElementEmpty) {
    struct Case {
        const char* what;
        std::string text;
        bool stored;
    };
    const Case cases[] = {
        {"65535 bytes", std::string(65535, 'x'), true},
        {"65535 bytes and blanks", std::string(65535, 'x') + "     ", true},
        {"65536 bytes", std::string(65536, 'x'), false},
        {"200 KB", std::string(200000, 'y'), false},
    };
    for (const Case& c : cases) {
        StringElement e(Eid::statement);
        // Gives the element a value first, so that a refused text is seen to clear it and not to
        // leave the old one in place.
        ASSERT_TRUE(e.value.SetString("SELECT 1"));
        String source;
        // A plain String takes the long text, 200000 bytes included. The limit of 65535 belongs to
        // the value inside the element.
        ASSERT_TRUE(source.SetString(c.text.c_str()));
        // Three ways of setting the text, each followed by its TooLong check. The values in braces
        // are evaluated from left to right, so each check sees the set just before it. Even places
        // hold the results of the sets, odd ones the checks.
        bool results[] = {e.value.SetString(c.text.c_str()),
                          e.value.TooLong() == !c.stored,
                          e.value.SetString(c.text.c_str(), static_cast<int32_t>(c.text.size())),
                          e.value.TooLong() == !c.stored,
                          e.value.SetString(source),
                          e.value.TooLong() == !c.stored};
        for (int i = 0; i < 6; i += 2) {
            EXPECT_EQ(results[i], c.stored) << c.what << ", form " << i / 2;
            EXPECT_TRUE(results[i + 1]) << c.what << ", form " << i / 2;
        }
        // Encodes what the last of the three forms left behind. A stored text gives 2 + 65535
        // bytes, also when five blanks followed it; a refused one gives the bare count 00 00.
        std::string bytes = Encode(e);
        EXPECT_EQ(e.ElementSize(), bytes.size()) << c.what;
        if (c.stored) {
            EXPECT_EQ(bytes.substr(0, 2), FromHex("FF FF")) << c.what;
            EXPECT_EQ(bytes.size(), 2u + 65535u) << c.what;
        } else {
            EXPECT_EQ(ToHex(bytes), "00 00") << c.what;
        }
    }
}

TEST(StringElement, APrefixKeepsTheFirst65535BytesForTextsThatAreOnlyRead) {
    std::string text(70000, 'x');
    StringElement e(Eid::errorText);
    // Unlike SetString, this cuts: of 70000 bytes the first 65535 are kept and 4465 are dropped,
    // and the call still succeeds without marking the value as too long.
    ASSERT_TRUE(e.value.SetPrefix(text.c_str(), static_cast<uint32_t>(text.size())));
    EXPECT_FALSE(e.value.TooLong());
    std::string bytes = Encode(e);
    EXPECT_EQ(bytes.substr(0, 2), FromHex("FF FF"));
    EXPECT_EQ(bytes.size(), 2u + 65535u);
    EXPECT_EQ(e.ElementSize(), bytes.size());
}

TEST(StringElement, MemoryFailureWhileDecodingIsReported) {
    StringElement e(Eid::tableName);
    // Armed after the element is built, so that the failure strikes in decoding and not in the
    // constructor.
    ArmAllocationFailure(1);
    // The count 18 00 below is 24, so this text must have at least 24 bytes. With fewer the frame
    // would be short, and the decode would fail with STATUS_INTERNAL before it showed anything
    // about memory.
    std::string text(String::kInlineCapacity, 'a');  // a text that needs the heap
    vcodec::Decoded d = Decode(e, FromHex("18 00") + text);
    ArmAllocationFailure(0);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.status, STATUS_MEMORY);
}

TEST(UInt16VectorElement, MemoryFailureLeavesAnEmptyVector) {
    UInt16VectorElement e(Eid::columnNumberVector);
    ASSERT_TRUE(e.SetCount(2));
    ArmAllocationFailure(1);
    // Growing from 2 to 4 needs memory, which is refused. The old two values are not kept: the
    // count drops to 0 and the size to the 2 bytes of the count word.
    EXPECT_FALSE(e.SetCount(4));
    ArmAllocationFailure(0);
    EXPECT_EQ(e.Count(), 0u);
    EXPECT_EQ(e.ElementSize(), 2u);
}

TEST(ElementIds, NamesAndClassesFollowTheIdTable) {
    EXPECT_STREQ(ElementIdName(0), "accessMode");
    EXPECT_STREQ(ElementIdName(61), "dataSource");
    EXPECT_STREQ(ElementIdName(Eid::updatableElement), "updatableElement");
    EXPECT_STREQ(ElementIdName(62), "fetchBlock");
    EXPECT_STREQ(ElementIdName(66), "longStatement");
    EXPECT_STREQ(ElementIdName(69), "batchEnd");
    EXPECT_STREQ(ElementIdName(73), "serverFacts");
    EXPECT_STREQ(ElementIdName(74), "queryTimeout");
    EXPECT_STREQ(ElementIdName(75), "nativeStatement");
    // The first number past the table must be answered with a placeholder name, not read from
    // beyond its end.
    EXPECT_STREQ(ElementIdName(kElementIdCount), "<unknown>");
    // The factory and ElementIdHasClass must give the same answer for each id, and a created
    // element must report the id it was asked for.
    for (int id = 0; id < kElementIdCount; ++id) {
        std::unique_ptr<CQElement> e(CreateElement(static_cast<Eid>(id)));
        EXPECT_EQ(e != nullptr, ElementIdHasClass(id)) << ElementIdName(id);
        if (e) {
            EXPECT_EQ(e->ElementId(), id) << ElementIdName(id);
        }
    }
    // Ids that have a name but no element class. The loop would also pass if the factory and the
    // table both wrongly had a class for them, so they are named here.
    EXPECT_FALSE(ElementIdHasClass(static_cast<int>(Eid::binaryValue)));
    EXPECT_FALSE(ElementIdHasClass(static_cast<int>(Eid::statusValueArray)));
}

}  // namespace
