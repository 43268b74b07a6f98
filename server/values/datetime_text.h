// Dates, times and timestamps are kept as ISO texts in the database
// ("2001-02-03", "04:05:06", "2001-02-03 04:05:06.25"); these convert
// between those texts and the fields of the wire forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vordad {

struct DateTimeParts {
    int16_t year = 0;
    uint16_t month = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0;
    uint32_t fraction = 0;  // nanoseconds
};

enum class DateTimeKind { Date, Time, Timestamp };

// Reads a text of the kind; a date text is also a timestamp at midnight, a
// timestamp text gives its date or its time. False for anything else,
// including fields out of range.
bool ParseDateTime(const std::string& text, DateTimeKind kind, DateTimeParts& parts);

std::string FormatDateTime(const DateTimeParts& parts, DateTimeKind kind);
// The same text into a buffer; returns its length.
constexpr size_t kDateTimeTextSize = 64;
size_t PutDateTime(const DateTimeParts& parts, DateTimeKind kind, char (&out)[kDateTimeTextSize]);

}  // namespace vordad
