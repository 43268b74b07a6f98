/*
 * Checks the wire form of dates, times and timestamps against one table of fields and their exact
 * bytes. Both directions run over that table: encoding compares the returned size and the bytes,
 * decoding compares the fields that the kind carries. The last test feeds data one byte short and
 * then of full size, to show which fields a decode may touch. With the bytes written out by hand,
 * encoder and decoder cannot drift together unnoticed.
 */
#include "wire/datetime_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using vordo::DateTimeForm;
using vordo::DateTimeKind;

namespace {

DateTimeForm Fields(int16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second,
                    uint32_t fraction) {
    DateTimeForm f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.fraction = fraction;
    return f;
}

// Only the fields the kind carries.
void ExpectFields(const DateTimeForm& got, const DateTimeForm& want, DateTimeKind kind) {
    // A date carries no clock fields and a time no calendar fields. The fraction belongs to a
    // timestamp alone, so passing Timestamp compares all seven fields.
    if (kind != DateTimeKind::Time) {
        EXPECT_EQ(got.year, want.year);
        EXPECT_EQ(got.month, want.month);
        EXPECT_EQ(got.day, want.day);
    }
    if (kind != DateTimeKind::Date) {
        EXPECT_EQ(got.hour, want.hour);
        EXPECT_EQ(got.minute, want.minute);
        EXPECT_EQ(got.second, want.second);
    }
    if (kind == DateTimeKind::Timestamp) {
        EXPECT_EQ(got.fraction, want.fraction);
    }
}

struct Case {
    const char* what;
    DateTimeKind kind;
    DateTimeForm fields;
    std::vector<uint8_t> bytes;
};

// Words go low byte first and the year is signed: 2001 is 0x07D1, sent as D1 07, and -32768 is
// sent as 00 80. The fraction takes four bytes: 250000000 is 0x0EE6B280, sent as 80 B2 E6 0E.
// Month 0 and month 0x0403 must pass unchanged, so neither direction may check the calendar.
const Case kCases[] = {
    {"date", DateTimeKind::Date, Fields(2001, 2, 3, 0, 0, 0, 0), {0xD1, 0x07, 0x02, 0x00, 0x03, 0x00}},
    {"last date", DateTimeKind::Date, Fields(9999, 12, 31, 0, 0, 0, 0), {0x0F, 0x27, 0x0C, 0x00, 0x1F, 0x00}},
    {"year -1", DateTimeKind::Date, Fields(-1, 1, 1, 0, 0, 0, 0), {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00}},
    {"lowest year", DateTimeKind::Date, Fields(-32768, 0, 0, 0, 0, 0, 0), {0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},
    {"time", DateTimeKind::Time, Fields(0, 0, 0, 4, 5, 6, 0), {0x04, 0x00, 0x05, 0x00, 0x06, 0x00}},
    {"midnight", DateTimeKind::Time, Fields(0, 0, 0, 0, 0, 0, 0), {0, 0, 0, 0, 0, 0}},
    {"last second", DateTimeKind::Time, Fields(0, 0, 0, 23, 59, 59, 0), {0x17, 0x00, 0x3B, 0x00, 0x3B, 0x00}},
    {"timestamp",
     DateTimeKind::Timestamp,
     Fields(2001, 2, 3, 4, 5, 6, 250000000),
     {0xD1, 0x07, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0x00, 0x80, 0xB2, 0xE6, 0x0E}},
    {"zero fraction",
     DateTimeKind::Timestamp,
     Fields(1970, 1, 1, 0, 0, 0, 0),
     {0xB2, 0x07, 0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"last nanosecond",
     DateTimeKind::Timestamp,
     Fields(9999, 12, 31, 23, 59, 59, 999999999),
     {0x0F, 0x27, 0x0C, 0x00, 0x1F, 0x00, 0x17, 0x00, 0x3B, 0x00, 0x3B, 0x00, 0xFF, 0xC9, 0x9A, 0x3B}},
    // Every byte distinct, so that a swapped word or byte shows.
    {"byte order",
     DateTimeKind::Timestamp,
     Fields(-32767, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B, 0x100F0E0D),
     {0x01, 0x80, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}},
};

TEST(DateTimeForm, EncodesTheExactBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // One byte more than the largest kind, so that out[n] below exists for a timestamp too.
        uint8_t out[DateTimeForm::kMaxSize + 1];
        std::memset(out, 0xAA, sizeof out);
        size_t n = c.fields.Encode(c.kind, out);
        ASSERT_EQ(n, c.bytes.size());
        ASSERT_EQ(n, DateTimeForm::SizeOf(c.kind));
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes);
        EXPECT_EQ(out[n], 0xAA) << "wrote past its size";
    }
}

TEST(DateTimeForm, DecodesTheExactBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DateTimeForm f;
        ASSERT_TRUE(f.Decode(c.kind, c.bytes.data(), c.bytes.size()));
        ExpectFields(f, c.fields, c.kind);
    }
}

TEST(DateTimeForm, DecodeSetsOnlyItsKindsFieldsAndRefusesShortData) {
    // Sevens differ from the zeros decoded below, so a field that was touched shows.
    const DateTimeForm before = Fields(7, 7, 7, 7, 7, 7, 7);
    const uint8_t zeros[DateTimeForm::kMaxSize] = {};
    for (DateTimeKind kind : {DateTimeKind::Date, DateTimeKind::Time, DateTimeKind::Timestamp}) {
        SCOPED_TRACE(int(kind));
        size_t size = DateTimeForm::SizeOf(kind);
        DateTimeForm f = before;
        EXPECT_FALSE(f.Decode(kind, zeros, size - 1));
        // Compared as a Timestamp whatever the kind, since a refused decode must leave all seven
        // fields alone.
        ExpectFields(f, before, DateTimeKind::Timestamp);

        ASSERT_TRUE(f.Decode(kind, zeros, size));
        ExpectFields(f, DateTimeForm(), kind);
        if (kind == DateTimeKind::Date) {
            EXPECT_EQ(f.hour, 7);
            EXPECT_EQ(f.fraction, 7u);
        }
        if (kind == DateTimeKind::Time) {
            EXPECT_EQ(f.year, 7);
        }
    }
}

}  // namespace
