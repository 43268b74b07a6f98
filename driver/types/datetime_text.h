// The texts of date, time and timestamp values, and the reading of such
// texts at their fixed positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sqltypes.h>

namespace vordo {

// Room for every text below, whatever the field values.
constexpr size_t kDateTimeTextSize = 80;

// Each writes a NUL-terminated text into out (kDateTimeTextSize bytes) and
// returns its length.
size_t FormatDate(const DATE_STRUCT& date, char* out);
size_t FormatTime(const TIME_STRUCT& time, char* out);
size_t FormatTimestamp(const TIMESTAMP_STRUCT& timestamp, char* out);
// The fraction of a timestamp text: nothing for 0, else '.' and one run of
// 3, 6 or 9 digits (".500", ".000001", ".123456789"); returns its length.
size_t FormatTimestampFraction(uint32_t nanoseconds, char* out);

// Read the fields at their fixed positions of a text of size characters:
// a field ends at the first NUL among its positions, a field beyond the end
// is empty and counts 0, any other character than a digit fails; the range
// checks of each type apply.
bool ReadDateText(const char* text, size_t size, DATE_STRUCT* date);
bool ReadTimeText(const char* text, size_t size, TIME_STRUCT* time);
// The fraction is the digits from position 20 to the end or the first NUL,
// a decimal fraction of a second; digits below the nanosecond are dropped.
bool ReadTimestampText(const char* text, size_t size, TIMESTAMP_STRUCT* timestamp);

}  // namespace vordo
