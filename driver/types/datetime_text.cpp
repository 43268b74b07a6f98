/*
 * Formats dates, times and timestamps as text and reads them back from fixed character positions.
 * The writers pass an end pointer from one piece to the next, and the public functions add the NUL
 * and return the length without it; they take no buffer size, so the caller must provide enough
 * room. The readers fill the result only after every field has passed its checks.
 */
#include "types/datetime_text.h"

namespace vordo {

namespace {

// The decimal value of positions first..last (inclusive) of the text.
bool ReadField(const char* text, size_t size, size_t first, size_t last, unsigned* value) {
    *value = 0;
    // Stops at the end of the text or at a NUL, so a field that is missing reads as 0 and still
    // succeeds.
    for (size_t i = first; i <= last && i < size && text[i] != '\0'; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        *value = *value * 10 + unsigned(text[i] - '0');
    }
    return true;
}

// value in decimal with at least width digits, zeros first ("%0*u").
char* PutUnsigned(char* out, unsigned long value, int width) {
    // Enough for the largest 64-bit value, which has 20 digits.
    char digits[20];
    int n = 0;
    // Runs at least once so that 0 yields a digit. Digits come out lowest first and are written in
    // reverse below.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// "%04d": the sign counts in the width.
char* PutYear(char* out, int year) {
    if (year < 0) {
        *out++ = '-';
        // Three digits after the sign keep the width at four: -5 becomes "-005".
        return PutUnsigned(out, unsigned(-year), 3);
    }
    return PutUnsigned(out, unsigned(year), 4);
}

char* PutDate(char* out, const DATE_STRUCT& d) {
    out = PutYear(out, d.year);
    *out++ = '-';
    out = PutUnsigned(out, d.month, 2);
    *out++ = '-';
    return PutUnsigned(out, d.day, 2);
}

char* PutTime(char* out, unsigned hour, unsigned minute, unsigned second) {
    out = PutUnsigned(out, hour, 2);
    *out++ = ':';
    out = PutUnsigned(out, minute, 2);
    *out++ = ':';
    return PutUnsigned(out, second, 2);
}

size_t Terminate(char* start, char* end) {
    *end = '\0';
    return size_t(end - start);
}

}  // namespace

size_t FormatDate(const DATE_STRUCT& date, char* out) { return Terminate(out, PutDate(out, date)); }

size_t FormatTime(const TIME_STRUCT& time, char* out) {
    return Terminate(out, PutTime(out, time.hour, time.minute, time.second));
}

size_t FormatTimestampFraction(uint32_t nanoseconds, char* out) {
    unsigned long f = nanoseconds;
    char* end = out;
    if (f != 0) {
        *end++ = '.';
        end = PutUnsigned(end, (f / 1000000) % 1000, 3);
        // The middle group is also needed when only the last one is nonzero, to hold its place:
        // 123000007 gives ".123000007", while 120000000 stops at ".120" and 0 writes nothing.
        if ((f / 1000) % 1000 != 0 || f % 1000 != 0)
            end = PutUnsigned(end, (f / 1000) % 1000, 3);
        if (f % 1000 != 0)
            end = PutUnsigned(end, f % 1000, 3);
    }
    return Terminate(out, end);
}

size_t FormatTimestamp(const TIMESTAMP_STRUCT& t, char* out) {
    DATE_STRUCT date = {t.year, t.month, t.day};
    char* end = PutDate(out, date);
    *end++ = ' ';
    end = PutTime(end, t.hour, t.minute, t.second);
    // FormatTimestampFraction ends the whole text with the NUL, even when there is no fraction.
    return size_t(end - out) + FormatTimestampFraction(uint32_t(t.fraction), end);
}

bool ReadDateText(const char* text, size_t size, DATE_STRUCT* date) {
    unsigned year, month, day;
    // The separators at positions 4 and 7 are skipped without being checked. Only upper bounds are
    // tested, so "2024-05" is read with day 0.
    if (!ReadField(text, size, 0, 3, &year) || !ReadField(text, size, 5, 6, &month) ||
        !ReadField(text, size, 8, 9, &day) || month > 12 || day > 31)
        return false;
    date->year = SQLSMALLINT(year);
    date->month = SQLUSMALLINT(month);
    date->day = SQLUSMALLINT(day);
    return true;
}

bool ReadTimeText(const char* text, size_t size, TIME_STRUCT* time) {
    unsigned hour, minute, second;
    if (!ReadField(text, size, 0, 1, &hour) || !ReadField(text, size, 3, 4, &minute) ||
        !ReadField(text, size, 6, 7, &second) || hour >= 24 || minute >= 60 || second >= 60)
        return false;
    time->hour = SQLUSMALLINT(hour);
    time->minute = SQLUSMALLINT(minute);
    time->second = SQLUSMALLINT(second);
    return true;
}

bool ReadTimestampText(const char* text, size_t size, TIMESTAMP_STRUCT* timestamp) {
    DATE_STRUCT date;
    TIME_STRUCT time;
    if (!ReadDateText(text, size, &date))
        return false;
    // The time fields start at position 11.
    if (!ReadTimeText(size > 11 ? text + 11 : text + size, size > 11 ? size - 11 : 0, &time))
        return false;
    uint32_t fraction = 0;
    // Position 19 holds the separator, so fraction digits start at 20.
    if (size > 20) {
        unsigned digits = 0;
        for (size_t i = 20; i < size && text[i] != '\0'; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            // Digits after the ninth must still be digits but are dropped, which keeps the
            // fraction below 10^9.
            if (digits < 9) {
                fraction = fraction * 10 + uint32_t(text[i] - '0');
                ++digits;
            }
        }
        // Scales a shorter fraction to nanoseconds: ".5" is read as 5 and multiplied by ten eight
        // times, giving 500000000.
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
