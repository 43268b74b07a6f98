// Dates, times and timestamps are kept as ISO texts in the database
// ("2001-02-03", "04:05:06", "2001-02-03 04:05:06.25"); these convert
// between those texts and the fields of the wire forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/datetime_form.h"

namespace vordad {

// The fields are those of the shared wire form, which encodes them.
using DateTimeParts = vordo::DateTimeForm;
using DateTimeKind = vordo::DateTimeKind;

// Reads a text of the kind; a date text is also a timestamp at midnight, a
// timestamp text gives its date or its time. False for anything else,
// including fields out of range.
bool ParseDateTime(const std::string& text, DateTimeKind kind, DateTimeParts& parts);

std::string FormatDateTime(const DateTimeParts& parts, DateTimeKind kind);
// The same text into a buffer; returns its length.
constexpr size_t kDateTimeTextSize = 64;
size_t PutDateTime(const DateTimeParts& parts, DateTimeKind kind, char (&out)[kDateTimeTextSize]);

}  // namespace vordad
