#include "types/datetime_text.h"

#include <cstdio>

namespace vordo {

namespace {

// The decimal value of positions first..last (inclusive) of the text.
bool ReadField(const char* text, size_t size, size_t first, size_t last, unsigned* value)
{
    *value = 0;
    for (size_t i = first; i <= last && i < size && text[i] != '\0'; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        *value = *value * 10 + unsigned(text[i] - '0');
    }
    return true;
}

}  // namespace

size_t FormatDate(const DATE_STRUCT& date, char* out)
{
    return size_t(std::snprintf(out, kDateTimeTextSize, "%04d-%02u-%02u", int(date.year), unsigned(date.month),
                                unsigned(date.day)));
}

size_t FormatTime(const TIME_STRUCT& time, char* out)
{
    return size_t(std::snprintf(out, kDateTimeTextSize, "%02u:%02u:%02u", unsigned(time.hour),
                                unsigned(time.minute), unsigned(time.second)));
}

size_t FormatTimestampFraction(uint32_t nanoseconds, char* out)
{
    unsigned long f = nanoseconds;
    if (f == 0) {
        out[0] = '\0';
        return 0;
    }
    int n = std::snprintf(out, kDateTimeTextSize, ".%03lu", (f / 1000000) % 1000);
    if ((f / 1000) % 1000 != 0 || f % 1000 != 0)
        n += std::snprintf(out + n, kDateTimeTextSize - size_t(n), "%03lu", (f / 1000) % 1000);
    if (f % 1000 != 0)
        n += std::snprintf(out + n, kDateTimeTextSize - size_t(n), "%03lu", f % 1000);
    return size_t(n);
}

size_t FormatTimestamp(const TIMESTAMP_STRUCT& t, char* out)
{
    int n = std::snprintf(out, kDateTimeTextSize, "%04d-%02u-%02u %02u:%02u:%02u", int(t.year), unsigned(t.month),
                          unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return size_t(n) + FormatTimestampFraction(uint32_t(t.fraction), out + n);
}

bool ReadDateText(const char* text, size_t size, DATE_STRUCT* date)
{
    unsigned year, month, day;
    if (!ReadField(text, size, 0, 3, &year) || !ReadField(text, size, 5, 6, &month) ||
        !ReadField(text, size, 8, 9, &day) || month > 12 || day > 31)
        return false;
    date->year = SQLSMALLINT(year);
    date->month = SQLUSMALLINT(month);
    date->day = SQLUSMALLINT(day);
    return true;
}

bool ReadTimeText(const char* text, size_t size, TIME_STRUCT* time)
{
    unsigned hour, minute, second;
    if (!ReadField(text, size, 0, 1, &hour) || !ReadField(text, size, 3, 4, &minute) ||
        !ReadField(text, size, 6, 7, &second) || hour >= 24 || minute >= 60 || second >= 60)
        return false;
    time->hour = SQLUSMALLINT(hour);
    time->minute = SQLUSMALLINT(minute);
    time->second = SQLUSMALLINT(second);
    return true;
}

bool ReadTimestampText(const char* text, size_t size, TIMESTAMP_STRUCT* timestamp)
{
    DATE_STRUCT date;
    TIME_STRUCT time;
    if (!ReadDateText(text, size, &date))
        return false;
    // The time fields start at position 11.
    if (!ReadTimeText(size > 11 ? text + 11 : text + size, size > 11 ? size - 11 : 0, &time))
        return false;
    uint32_t fraction = 0;
    if (size > 20) {
        unsigned digits = 0;
        for (size_t i = 20; i < size && text[i] != '\0'; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            if (digits < 9) {
                fraction = fraction * 10 + uint32_t(text[i] - '0');
                ++digits;
            }
        }
        for (; digits > 0 && digits < 9; ++digits)
            fraction *= 10;
    }
    timestamp->year = date.year;
    timestamp->month = date.month;
    timestamp->day = date.day;
    timestamp->hour = time.hour;
    timestamp->minute = time.minute;
    timestamp->second = time.second;
    timestamp->fraction = fraction;
    return true;
}

}  // namespace vordo
