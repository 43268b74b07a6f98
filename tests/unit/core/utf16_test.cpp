// The conversion between the wire's UTF-8 and wide applications' UTF-16:
// exact units and lengths for each kind of character, invalid input both
// ways, and buffers that end inside a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf16.h"

namespace {

using Units = std::vector<uint16_t>;

// truncated holds exactly when total + 1 exceeds room, the extra unit being the NUL. total always
// counts the whole text, so a caller can size a second buffer from a cut result.
struct ToWideCase {
    const char* name;
    std::string utf8;
    size_t room;     // units of the buffer, NUL included
    Units expected;  // units stored before the NUL
    size_t total;    // units of the whole text
    bool truncated;
};

// A surrogate pair is stored whole or not at all: 'a' and a four-byte character into 3 units leave
// one free unit before the NUL, so only 'a' is written while total stays 3. Invalid input is
// replaced, never refused. A cut-off but so far valid sequence such as E6 97 gives one U+FFFD,
// whereas ED A0 80 gives three, one for each byte.
TEST(Utf16, FromUtf8) {
    const ToWideCase cases[] = {
        {"ascii", "abc", 8, {'a', 'b', 'c'}, 3, false},
        {"empty", "", 1, {}, 0, false},
        {"two bytes", "caf\xC3\xA9", 8, {'c', 'a', 'f', 0xE9}, 4, false},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", 8, {0x65E5, 0x672C}, 2, false},
        {"four bytes: a pair", "\xF0\x9F\x98\x80!", 8, {0xD83D, 0xDE00, '!'}, 3, false},
        {"exact fit", "ab", 3, {'a', 'b'}, 2, false},
        {"one unit short", "abc", 3, {'a', 'b'}, 3, true},
        {"buffer ends inside a pair", "a\xF0\x9F\x98\x80", 3, {'a'}, 3, true},
        {"pair after the cut is not split", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4, {0xD83D, 0xDE00}, 4, true},
        {"room for the NUL only", "a", 1, {}, 1, true},
        {"no room at all", "", 0, {}, 0, true},
        {"stray continuation byte", "a\x80z", 8, {'a', 0xFFFD, 'z'}, 3, false},
        {"cut-off sequence at the end", "a\xE6\x97", 8, {'a', 0xFFFD}, 2, false},
        {"cut-off sequence then ascii", "\xE6\x97z", 8, {0xFFFD, 'z'}, 2, false},
        {"overlong form", "\xC0\xAF", 8, {0xFFFD, 0xFFFD}, 2, false},
        {"encoded surrogate", "\xED\xA0\x80", 8, {0xFFFD, 0xFFFD, 0xFFFD}, 3, false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 8, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, 4, false},
        {"invalid lead byte", "\xFF", 8, {0xFFFD}, 1, false},
        {"largest code point", "\xF4\x8F\xBF\xBF", 8, {0xDBFF, 0xDFFF}, 2, false},
    };
    for (const ToWideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two spare units lie past the stated room and hold a marker, so a write just beyond the
        // end is caught. With room 0 the marker also shows that not even a NUL was stored.
        std::vector<uint16_t> buffer(c.room + 2, 0x7777);
        vordo::Utf16Out out = vordo::Utf8ToUtf16(c.utf8.data(), c.utf8.size(), buffer.data(), c.room);
        EXPECT_EQ(Units(buffer.begin(), buffer.begin() + long(out.written)), c.expected);
        EXPECT_EQ(out.total, c.total);
        EXPECT_EQ(out.truncated, c.truncated);
        if (c.room > 0) {
            EXPECT_EQ(buffer[out.written], 0) << "terminated";
        }
        EXPECT_EQ(buffer[c.room], 0x7777) << "nothing past the buffer";
        // Counting alone gives the same length.
        EXPECT_EQ(vordo::Utf8ToUtf16(c.utf8.data(), c.utf8.size(), nullptr, 0).total, c.total);
    }
}

// utf8 is compared only for valid rows; after a refusal the output is not looked at.
struct ToNarrowCase {
    const char* name;
    Units units;
    bool valid;
    std::string utf8;
};

// Unlike the other direction, an unpaired surrogate makes the whole conversion fail. In D83D D83D
// DE00 the first unit has no low surrogate after it, so the valid pair that follows does not help.
TEST(Utf16, ToUtf8) {
    const ToNarrowCase cases[] = {
        {"ascii", {'o', 'k'}, true, "ok"},
        {"empty", {}, true, ""},
        {"two bytes", {0xE9}, true, "\xC3\xA9"},
        {"three bytes", {0x65E5, 0x672C, 0x8A9E}, true, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"greek", {0x03A9, 0x03BC}, true, "\xCE\xA9\xCE\xBC"},
        {"pair", {0xD83D, 0xDE00}, true, "\xF0\x9F\x98\x80"},
        {"U+FFFF", {0xFFFF}, true, "\xEF\xBF\xBF"},
        {"lone high surrogate at the end", {'a', 0xD83D}, false, ""},
        {"high surrogate before a letter", {0xD83D, 'a'}, false, ""},
        {"lone low surrogate", {0xDE00, 'a'}, false, ""},
        {"two high surrogates", {0xD83D, 0xD83D, 0xDE00}, false, ""},
    };
    for (const ToNarrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Three bytes per unit is the worst case: U+FFFF takes three for one unit, while a pair
        // takes only four for two.
        std::string out(3 * c.units.size() + 1, '\0');
        size_t n = 0;
        bool ok = vordo::Utf16ToUtf8(c.units.data(), c.units.size(), out.data(), &n);
        EXPECT_EQ(ok, c.valid);
        if (ok) {
            EXPECT_EQ(out.substr(0, n), c.utf8);
        }
    }
}

// Application buffers need not be aligned for two-byte units.
TEST(Utf16, UnalignedBuffers) {
    // The array is aligned to 4, so one byte further on is certain to be an odd address. Four
    // units from there take 8 bytes and stay within the 16.
    alignas(4) unsigned char bytes[16] = {};
    unsigned char* odd = bytes + 1;
    vordo::Utf16Out out = vordo::Utf8ToUtf16("\xC3\xA9x", 3, odd, 4);
    EXPECT_EQ(out.written, 2u);
    // Units are read back through Utf16Unit, since reading them through a uint16_t pointer at an
    // odd address would be undefined.
    EXPECT_EQ(vordo::Utf16Unit(odd, 0), 0xE9);
    EXPECT_EQ(vordo::Utf16Unit(odd, 1), 'x');
    EXPECT_EQ(vordo::Utf16Length(odd, 4), 2u);
    char utf8[8];
    size_t n = 0;
    ASSERT_TRUE(vordo::Utf16ToUtf8(odd, 2, utf8, &n));
    EXPECT_EQ(std::string(utf8, n), "\xC3\xA9x");
}

// The 'c' behind the NUL is not counted. With a limit of 1 the count ends there, although no NUL
// has been seen.
TEST(Utf16, LengthStopsAtNulOrLimit) {
    const uint16_t text[] = {'a', 'b', 0, 'c'};
    EXPECT_EQ(vordo::Utf16Length(text, 4), 2u);
    EXPECT_EQ(vordo::Utf16Length(text, 1), 1u);
}

}  // namespace
