#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text_copy.h"

using vordo::CopyTextOut;
using vordo::TextCopy;

namespace {

constexpr char kText[] = "abcdefghij";  // any prefix is a test text
constexpr size_t kGuard = 8;
constexpr char kFill = '#';

// The application's buffer with guard bytes on both sides; every byte not
// meant to be written must still hold kFill afterwards.
struct Guarded {
    explicit Guarded(size_t size) : size(size), bytes(kGuard + size + kGuard, kFill) {}
    char* Buffer() { return &bytes[kGuard]; }
    // Only the first `touched` bytes of the buffer may differ from kFill.
    void ExpectUntouchedFrom(size_t touched, const std::string& where) const {
        for (size_t i = 0; i < bytes.size(); ++i) {
            bool inside = i >= kGuard && i < kGuard + touched;
            if (inside)
                continue;
            EXPECT_EQ(bytes[i], kFill) << where << ": byte " << static_cast<long>(i) - static_cast<long>(kGuard)
                                       << " of the buffer was written";
        }
    }
    size_t size;
    std::string bytes;
};

TEST(CopyTextOut, CutsAndTerminatesOverAGridOfSizes) {
    for (size_t length : {0u, 1u, 2u, 5u, 9u, 10u}) {
        for (size_t size : {1u, 2u, 3u, 5u, 6u, 9u, 10u, 11u, 12u, 20u}) {
            std::string where = "text " + std::to_string(length) + " into " + std::to_string(size);
            Guarded g(size);
            TextCopy c = CopyTextOut(kText, length, g.Buffer(), static_cast<SQLLEN>(size));
            // Fits exactly when the NUL has a byte of its own.
            bool fits = length + 1 <= size;
            size_t expected = fits ? length : size - 1;
            EXPECT_EQ(c.truncated, !fits) << where;
            EXPECT_EQ(c.written, expected) << where;
            EXPECT_EQ(std::string(g.Buffer(), expected), std::string(kText, expected)) << where;
            EXPECT_EQ(g.Buffer()[expected], '\0') << where;
            g.ExpectUntouchedFrom(expected + 1, where);
        }
    }
}

TEST(CopyTextOut, NoUsableSizeWritesNothingAndIsTruncatedEvenForEmptyText) {
    for (SQLLEN size : {SQLLEN(0), SQLLEN(-1), SQLLEN(SQL_NTS), SQLLEN(-100)}) {
        for (size_t length : {0u, 1u, 10u}) {
            std::string where = "text " + std::to_string(length) + " into " + std::to_string(size);
            Guarded g(4);
            TextCopy c = CopyTextOut(kText, length, g.Buffer(), size);
            EXPECT_TRUE(c.truncated) << where << ": not even the NUL fits";
            EXPECT_EQ(c.written, 0u) << where;
            g.ExpectUntouchedFrom(0, where);
        }
    }
}

// Asking for the length only: the answer says whether that size would hold
// the text, and nothing is dereferenced.
TEST(CopyTextOut, NullBufferIsJudgedByItsLength) {
    struct Case {
        size_t length;
        SQLLEN size;
        bool truncated;
    };
    for (const Case& c : {Case{0, 1, false}, Case{5, 6, false}, Case{5, 5, true}, Case{5, 100, false}, Case{0, 0, true},
                          Case{3, -1, true}}) {
        TextCopy got = CopyTextOut(kText, c.length, nullptr, c.size);
        EXPECT_EQ(got.truncated, c.truncated) << c.length << " into " << c.size;
        EXPECT_EQ(got.written, 0u) << c.length << " into " << c.size;
    }
}

TEST(CopyTextOut, CopiesBytesNotAString) {
    // The length decides, not a NUL inside the text; the caller reports it.
    const char text[] = {'a', '\0', 'b', 'c'};
    Guarded g(8);
    TextCopy c = CopyTextOut(text, sizeof text, g.Buffer(), 8);
    EXPECT_FALSE(c.truncated);
    EXPECT_EQ(c.written, sizeof text);
    EXPECT_EQ(std::string(g.Buffer(), 5), std::string(text, sizeof text) + '\0');
    g.ExpectUntouchedFrom(5, "embedded NUL");
}

}  // namespace
