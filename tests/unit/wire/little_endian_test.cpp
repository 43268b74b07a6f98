/*
 * Tests the helpers that store and load integers and reals with the low byte first, whatever the
 * byte order of the machine. Integers are checked against written-out bytes in both directions.
 * Reals are compared by bit pattern, and a last test covers the padding of data that is too short
 * to load.
 */
#include "wire/little_endian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vordo;

namespace {

std::vector<uint8_t> Of(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(LittleEndian, IntegersLowByteFirst) {
    uint8_t b[8];
    StoreU16(b, 0x0201);
    EXPECT_EQ(Of(b, 2), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(LoadU16(b), 0x0201);
    StoreU32(b, 0x04030201u);
    EXPECT_EQ(Of(b, 4), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(LoadU32(b), 0x04030201u);
    StoreU64(b, 0x0807060504030201ull);
    EXPECT_EQ(Of(b, 8), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    EXPECT_EQ(LoadU64(b), 0x0807060504030201ull);
    // The top bit stays where it belongs, with no sign spread into the
    // words above.
    const uint8_t high[] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};
    EXPECT_EQ(LoadU16(high), 0xFEFF);
    EXPECT_EQ(LoadU32(high), 0xFCFDFEFFu);
    EXPECT_EQ(LoadU64(high), 0xF8F9FAFBFCFDFEFFull);
}

// Reals as the bytes of their bit pattern, low byte first. The last case
// of each has all bytes distinct, so that any reordering shows.
TEST(LittleEndian, RealsByteByByte) {
    struct DoubleCase {
        uint64_t bits;
        std::vector<uint8_t> bytes;
    };
    const DoubleCase doubles[] = {
        {0x3FF0000000000000ull, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},  // 1.0
        {0x8000000000000000ull, {0, 0, 0, 0, 0, 0, 0, 0x80}},     // -0.0
        {0x3FF123456789ABCDull, {0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0xF1, 0x3F}},
    };
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(c.bits);
        double value;
        // Builds the value from its bits, since a comparison of values could not tell -0.0 from
        // 0.0. The way back is compared as bits for the same reason.
        std::memcpy(&value, &c.bits, sizeof value);
        uint8_t b[8];
        StoreF64(b, value);
        EXPECT_EQ(Of(b, 8), c.bytes);
        // Loads from the expected bytes and not from b, so that a wrong store cannot hide a wrong
        // load.
        double back = LoadF64(c.bytes.data());
        uint64_t backBits;
        std::memcpy(&backBits, &back, sizeof backBits);
        EXPECT_EQ(backBits, c.bits);
    }
    // Ties the bit patterns to a real number once. It relies on 1.0 staying the first row.
    double one = LoadF64(doubles[0].bytes.data());
    EXPECT_EQ(one, 1.0);

    struct FloatCase {
        uint32_t bits;
        std::vector<uint8_t> bytes;
    };
    const FloatCase floats[] = {
        {0x3F800000u, {0, 0, 0x80, 0x3F}},  // 1.0f
        {0xC0200000u, {0, 0, 0x20, 0xC0}},  // -2.5f
        {0x3F913456u, {0x56, 0x34, 0x91, 0x3F}},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.bits);
        float value;
        std::memcpy(&value, &c.bits, sizeof value);
        uint8_t b[4];
        StoreF32(b, value);
        EXPECT_EQ(Of(b, 4), c.bytes);
        float back = LoadF32(c.bytes.data());
        uint32_t backBits;
        std::memcpy(&backBits, &back, sizeof backBits);
        EXPECT_EQ(backBits, c.bits);
    }
    EXPECT_EQ(LoadF32(floats[1].bytes.data()), -2.5f);
}

TEST(LittleEndian, PaddedBytesReadMissingBytesAsZero) {
    const uint8_t data[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    // Five bytes are offered for four places and the fifth is ignored; with two, 11 22 becomes 11
    // 22 00 00, which loads as 0x2211. A null pointer is accepted with length 0. The temporary
    // lives until the end of the full expression, so its bytes are still there while LoadU32 reads
    // them.
    EXPECT_EQ(LoadU32(PaddedBytes<4>(data, 5).bytes), 0x44332211u);
    EXPECT_EQ(LoadU32(PaddedBytes<4>(data, 2).bytes), 0x00002211u);
    EXPECT_EQ(LoadU32(PaddedBytes<4>(nullptr, 0).bytes), 0u);
}

}  // namespace
