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

// The kinds of ODBC's date and time literals, in a text.
enum class DateTimeLiteral : uint8_t { kNone, kDate, kTime, kTimestamp };

// A date, time or timestamp literal read from a text.
struct DateTimeText {
    enum Fields : uint8_t { kValid, kBadDate, kBadTime };

    // Reads 'yyyy-mm-dd', 'hh:mm:ss' (a fraction of a second may follow)
    // and 'yyyy-mm-dd hh:mm:ss[.fraction]' (a 'T' may stand for the blank),
    // or one of them in its escape clause ({d '...'}, {t '...'}, {ts '...'});
    // blanks may surround it. The text ends at its first NUL or after size
    // characters. kNone for any other text.
    DateTimeLiteral Read(const char* text, size_t size);

    DateTimeLiteral kind = DateTimeLiteral::kNone;
    // Whether the fields name a day of the calendar and a time of a day
    // (months 1 to 12, days of their month, hours below 24, minutes and
    // seconds below 60).
    Fields fields = kValid;
    // The fields read; those the literal lacks are 0. The fraction counts
    // nanoseconds: further digits are dropped, and fractionCut says that
    // one of them was not 0.
    TIMESTAMP_STRUCT value = {};
    bool fractionCut = false;
};

// Today's date on this machine's clock and zone, for a time of day given
// where a timestamp is wanted.
void Today(TIMESTAMP_STRUCT* timestamp);

}  // namespace vordo
