// The factory, display sizes, lengths and what Load holds.
#include <gtest/gtest.h>

#include "base/memory.h"
#include "types/bigint_value.h"
#include "types/binary_values.h"
#include "types/floating_values.h"
#include "types/text_values.h"
#include "types/type_names.h"
#include "unit/types/value_fixture.h"

using namespace vtypes;
using namespace vordo;

namespace {

// Looks at values fresh from the factory, before a Load. Some display sizes follow from the
// column: a binary type shows two characters for a byte (8 gives 16), NUMERIC its precision plus 2
// (15 gives 17), while TIMESTAMP stays at 19 even with precision 26.
TEST(CreateTypedValue, ClassesSizesAndNames) {
    struct Case {
        Column column;
        uint32_t displaySize;
        // Fixed-size types start with the column's length, the VAR and LONG types with 0 until
        // data arrives.
        uint32_t length;  // before the first load
        const char* typeName;
    };
    // The last row guards the doubling for binary columns: 0x90000000 * 2 does not fit 32 bits, so
    // the size has to stop at UINT32_MAX and not wrap to 0x20000000.
    const Case cases[] = {
        {{SQL_BIGINT, 8, 19}, 20, 8, "BIGINT"},
        {{SQL_BINARY, 8, 8}, 16, 8, "BINARY"},
        {{SQL_BIT, 1, 1}, 1, 1, "BIT"},
        {{SQL_CHAR, 12, 12}, 12, 12, "CHAR"},
        {{SQL_DATE, 6, 10}, 10, 6, "DATE"},
        {{SQL_FLOAT, 8, 15}, 22, 8, "FLOAT"},
        {{SQL_DOUBLE, 8, 15}, 22, 8, "FLOAT"},
        {{SQL_INTEGER, 4, 10}, 11, 4, "INTEGER"},
        {{SQL_LONGVARBINARY, 5000, 5000}, 10000, 0, "LONGVARBINARY"},
        {{SQL_LONGVARCHAR, 5000, 5000}, 5000, 0, "LONGVARCHAR"},
        {{SQL_NUMERIC, 12, 15}, 17, 12, "NUMERIC"},
        {{SQL_DECIMAL, 12, 10}, 12, 12, "NUMERIC"},
        {{SQL_REAL, 4, 7}, 13, 4, "REAL"},
        {{SQL_SMALLINT, 2, 5}, 6, 2, "SMALLINT"},
        {{SQL_TIME, 6, 8}, 8, 6, "TIME"},
        {{SQL_TIMESTAMP, 16, 19}, 19, 16, "TIMESTAMP"},
        {{SQL_TIMESTAMP, 16, 26}, 19, 16, "TIMESTAMP"},
        {{SQL_TINYINT, 1, 3}, 4, 1, "TINYINT"},
        {{SQL_VARBINARY, 8, 8}, 16, 0, "VARBINARY"},
        {{SQL_VARCHAR, 30, 30}, 30, 0, "VARCHAR"},
        {{SQL_BINARY, 0x90000000u, 0}, UINT32_MAX, 0x90000000u, "BINARY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        auto value = Make(c.column);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->DisplaySize(), c.displaySize);
        EXPECT_EQ(value->length, c.length);
        EXPECT_EQ(value->description.sqlType, c.column.sqlType);
        EXPECT_EQ(value->description.precision, c.column.precision);
        EXPECT_EQ(value->binding, nullptr);
        EXPECT_EQ(value->flags, 0);
        EXPECT_STREQ(TypeName(c.column.sqlType), c.typeName);
    }
}

// A code without a class has to give a null value and a null name alike, so the factory and the
// name table must agree. SQL_TIMESTAMP is known to both, SQL_TYPE_TIMESTAMP to neither.
TEST(CreateTypedValue, TypesWithoutClass) {
    const int32_t types[] = {0, 13, 99, -8, -11, SQL_WVARCHAR, SQL_TYPE_TIMESTAMP};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(Make({type, 4, 4}));
        EXPECT_EQ(TypeName(type), nullptr);
    }
}

TEST(CreateTypedValue, CopiesTheDescription) {
    ColumnDescription d;
    String name, owner, table;
    name.SetString("AMOUNT");
    owner.SetString("sales");
    table.SetString("orders");
    // The order is that of the wire element: name, length 12, nullability 0, owner, precision 10,
    // scale 2, table, type, updatable.
    d.Set(name, 12, 0, owner, 10, 2, table, SQL_NUMERIC, true);
    TypedValue* value = CreateTypedValue(d);
    ASSERT_TRUE(value);
    // Changing the source afterwards shows that the value holds its own copy of the name and does
    // not share the text.
    d.name.SetString("changed");
    EXPECT_STREQ(value->description.name.Text(), "AMOUNT");
    EXPECT_STREQ(value->description.owner.Text(), "sales");
    EXPECT_STREQ(value->description.table.Text(), "orders");
    EXPECT_EQ(value->description.scale, 2);
    EXPECT_TRUE(value->description.updatable);
    delete value;
}

TEST(CreateTypedValue, MemoryFailureGivesNone) {
    ColumnDescription d;
    String name;
    name.SetString("C");
    d.Set(name, 10, 1, name, 10, 0, name, SQL_VARCHAR, false);
    // Fails the first, second, third and fourth allocation in turn. A creation that needs fewer
    // than n allocations succeeds, so the loop accepts both outcomes and only the n = 1 case below
    // demands null.
    for (unsigned long n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ArmAllocationFailure(n);
        TypedValue* value = CreateTypedValue(d);
        // Disarmed at once, so that the failure cannot hit an allocation outside the factory call.
        ArmAllocationFailure(0);
        delete value;  // either none or a whole value; nothing leaks
    }
    ArmAllocationFailure(1);
    EXPECT_EQ(CreateTypedValue(d), nullptr);
    ArmAllocationFailure(0);
}

// Returns the held bytes with their explicit size, so embedded and padding NULs stay visible to
// the comparison. The second cast is not checked for null: pass only values of text or binary
// columns.
std::string Held(const TypedValue& value) {
    if (auto* text = dynamic_cast<const TextSourceValue*>(&value))
        return std::string(text->Text(), text->TextSize());
    auto* binary = dynamic_cast<const BinarySourceValue*>(&value);
    return binary->BytesSize() ? std::string(reinterpret_cast<const char*>(binary->Bytes()), binary->BytesSize())
                               : std::string();
}

TEST(Load, TextAndBinaryHoldings) {
    // One Load and the state expected after it. The steps of a case run on the same value, so
    // bytes left over from a longer load would show up in a later step.
    struct Step {
        Bytes data;
        std::string held;
        uint32_t length;
    };
    struct Case {
        const char* name;
        Column column;
        std::vector<Step> steps;
    };
    using S = std::string;
    // VARBINARY data starts with a one-byte length and LONGVARBINARY data with a four-byte one,
    // low byte first; a prefix larger than the bytes that follow is limited to them, so 9 before
    // two bytes holds two. BINARY has no prefix and is fitted to the column: {7} in length 3
    // becomes 07 00 00, and {1, 2, 3} in length 2 loses the 3. CHAR is padded with NULs in the
    // same way.
    const Case cases[] = {
        {"varchar", {SQL_VARCHAR, 30}, {{Str("abc"), "abc", 3}, {{0}, "", 0}, {Str("de"), "de", 2}}},
        {"varchar without NUL", {SQL_VARCHAR, 30}, {{{'x', 'y'}, "xy", 2}, {{}, "", 0}}},
        {"longvarchar", {SQL_LONGVARCHAR, 100}, {{Str("long text"), "long text", 9}}},
        // Never cut to the column's length: bytes beyond it are text too (a
        // length in characters of multibyte text, SQLite's unchecked one).
        {"char padded",
         {SQL_CHAR, 5},
         {{Str("ab"), S("ab\0\0\0", 5), 5}, {Str("abcdefg"), "abcdefg", 7}, {Str("c"), S("c\0\0\0\0", 5), 5}}},
        {"char without NUL", {SQL_CHAR, 5}, {{{'q'}, S("q\0\0\0\0", 5), 5}, {{}, S(5, '\0'), 5}}},
        {"varbinary", {SQL_VARBINARY, 20}, {{{3, 0x41, 0x42, 0x43}, "ABC", 3}, {{0}, "", 0}}},
        {"varbinary prefix too long", {SQL_VARBINARY, 20}, {{{9, 0x41, 0x42}, "AB", 2}, {{}, "", 0}}},
        {"longvarbinary", {SQL_LONGVARBINARY, 100}, {{{2, 0, 0, 0, 0xFF, 0xEE}, "\xFF\xEE", 2}}},
        {"longvarbinary prefix too long",
         {SQL_LONGVARBINARY, 100},
         {{{0xFF, 0xFF, 0xFF, 0xFF, 1}, "\x01", 1}, {{5, 0}, "", 0}}},
        {"binary", {SQL_BINARY, 3}, {{{1, 2, 3}, "\x01\x02\x03", 3}, {{7}, S("\x07\0\0", 3), 3}}},
        {"binary extra bytes", {SQL_BINARY, 2}, {{{1, 2, 3}, "\x01\x02", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = Make(c.column);
        ASSERT_TRUE(value);
        for (const Step& step : c.steps) {
            // An empty step passes size 0, and then the pointer may not be read.
            ASSERT_TRUE(value->Load(step.data.data(), uint32_t(step.data.size())));
            EXPECT_EQ(Held(*value), step.held);
            EXPECT_EQ(value->length, step.length);
        }
    }
}

TEST(Load, NumbersAsReceived) {
    // Four magnitude words, highest first, each low byte first, then the sign word: 0x2A is 42 and
    // sign 1 makes it -42.
    auto big = Loaded({SQL_BIGINT, 8}, {0, 0, 0, 0, 0, 0, 0x2A, 0, 0x01, 0});
    int64_t v = 0;
    ASSERT_TRUE(static_cast<BigIntValue&>(*big).value.ToInt64(&v));
    EXPECT_EQ(v, -42);

    // The second byte, 0xFE, is the exponent -2. The digits follow as packed decimal, low byte
    // first: 45 23 01 reads as 12345, and 12345 * 10^-2 is 123.45.
    auto numeric = Loaded({SQL_NUMERIC, 12, 5}, {0x00, 0xFE, 0x45, 0x23, 0x01, 0, 0, 0, 0, 0});
    const PackedDecimal& p = static_cast<NumericValue&>(*numeric).value;
    EXPECT_EQ(p.exponent, -2);
    EXPECT_EQ(p.digitWords[0], 0x12345u);
    EXPECT_DOUBLE_EQ(p.ToDouble(), 123.45);

    // A short element reads the missing bytes as 0.
    auto shortInteger = Loaded({SQL_INTEGER, 4}, {0x01, 0x02});
    int32_t i = 0;
    EXPECT_EQ(shortInteger->ToLong(&i, nullptr), CONV_OK);
    // 01 02 00 00, low byte first, is 0x0201, that is 513.
    EXPECT_EQ(i, 0x0201);
}

TEST(Load, MemoryFailure) {
    auto value = Make({SQL_VARCHAR, 30});
    Bytes text = Str("abc");
    // The value and the text exist already, so the first allocation to fail is one made by Load.
    ArmAllocationFailure(1);
    EXPECT_FALSE(value->Load(text.data(), uint32_t(text.size())));
    ArmAllocationFailure(0);
    EXPECT_EQ(value->length, 0u);
    char out[8];
    SQLLEN length = 0;
    // A failed Load must leave a value that can still be converted: it reads as empty text, not as
    // an error or as stale bytes.
    EXPECT_EQ(value->ToChar(out, sizeof out, &length), CONV_OK);
    EXPECT_EQ(length, 0);

    auto binary = Make({SQL_LONGVARBINARY, 100});
    Bytes blob = {2, 0, 0, 0, 1, 2};
    ArmAllocationFailure(1);
    EXPECT_FALSE(binary->Load(blob.data(), uint32_t(blob.size())));
    ArmAllocationFailure(0);
    EXPECT_EQ(binary->length, 0u);
    // The same value has to be usable again once memory is back; the prefix 2 then gives length 2.
    EXPECT_TRUE(binary->Load(blob.data(), uint32_t(blob.size())));
    EXPECT_EQ(binary->length, 2u);
}

// A new CHAR value already reports the column's length, here 10, although it holds no text. ToChar
// must go by what is held, or it would read bytes that were never loaded.
TEST(Load, CharBeforeAnyLoadDeliversNothing) {
    auto value = Make({SQL_CHAR, 10});
    // Filled with x so that the terminator can be seen to be written.
    char out[4] = {'x', 'x', 'x', 'x'};
    SQLLEN length = 0;
    EXPECT_EQ(value->ToChar(out, sizeof out, &length), CONV_OK);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(length, 0);
}

}  // namespace

// SQL_C_WCHAR delivers the text SQL_C_CHAR would, in UTF-16, whatever the
// column's type; lengths in bytes, cut at a whole character.
TEST(TypedValueToWChar, EveryClassInUtf16) {
    // bufferLength and length count bytes, not UTF-16 units. On truncation length still gives the
    // size of the whole text, and units is what fits before the terminator.
    struct Case {
        const char* what;
        Column column;
        Bytes data;
        SQLLEN bufferLength;
        int result;
        SQLLEN length;
        std::u16string units;
    };
    const std::string longText(5000, 'z');
    // The emoji takes two units, so the text case has 1 + 1 + 2 units, 8 bytes. A buffer of 6
    // bytes holds three units, one of them the terminator, which leaves room for the first two
    // characters. In the last case 8 bytes hold three z and the terminator, while 5000 characters
    // report 10000.
    const Case cases[] = {
        {"integer", {SQL_INTEGER, 4, 10}, I32(-42), 64, CONV_OK, 6, u"-42"},
        {"numeric", {SQL_NUMERIC, 12, 15}, Num("12345.678"), 64, CONV_OK, 18, u"12345.678"},
        {"date", {SQL_DATE, 6, 10}, Date(2024, 2, 29), 64, CONV_OK, 20, u"2024-02-29"},
        {"text", {SQL_VARCHAR, 30, 30}, Txt("h\xC3\xA9\xF0\x9F\x98\x80"), 64, CONV_OK, 8, u"hé😀"},
        {"text cut before a pair",
         {SQL_VARCHAR, 30, 30},
         Txt("h\xC3\xA9\xF0\x9F\x98\x80"),
         6,
         CONV_TRUNCATED,
         8,
         u"hé"},
        {"text longer than the first guess",
         {SQL_LONGVARCHAR, 10, 10},
         Txt(longText),
         8,
         CONV_TRUNCATED,
         10000,
         u"zzz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto value = Loaded(c.column, c.data);
        ASSERT_TRUE(value);
        // 40 units are 80 bytes, more than the largest bufferLength of 64. The filler makes a
        // missing terminator fail the comparison below.
        std::u16string buffer(40, u'#');
        SQLLEN length = -99;
        EXPECT_EQ(value->Convert(kToWChar, buffer.data(), c.bufferLength, &length), c.result);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(buffer.substr(0, c.units.size() + 1), c.units + u'\0');
    }
}
