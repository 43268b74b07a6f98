#include "types/datetime_text.h"

#include <cstring>
#include <ctime>

namespace vordo {

namespace {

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

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A field of exactly count digits at p; p moves past it.
bool Digits(const char*& p, const char* end, size_t count, unsigned* value) {
    if (size_t(end - p) < count)
        return false;
    *value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        *value = *value * 10 + unsigned(p[i] - '0');
    }
    p += count;
    return true;
}

bool Expect(const char*& p, const char* end, char c) {
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

bool ReadDate(const char*& p, const char* end, TIMESTAMP_STRUCT* t) {
    unsigned year, month, day;
    if (!Digits(p, end, 4, &year) || !Expect(p, end, '-') || !Digits(p, end, 2, &month) || !Expect(p, end, '-') ||
        !Digits(p, end, 2, &day))
        return false;
    t->year = SQLSMALLINT(year);
    t->month = SQLUSMALLINT(month);
    t->day = SQLUSMALLINT(day);
    return true;
}

// hh:mm:ss and an optional fraction of at least one digit.
bool ReadTime(const char*& p, const char* end, TIMESTAMP_STRUCT* t, bool* fractionCut) {
    unsigned hour, minute, second;
    if (!Digits(p, end, 2, &hour) || !Expect(p, end, ':') || !Digits(p, end, 2, &minute) || !Expect(p, end, ':') ||
        !Digits(p, end, 2, &second))
        return false;
    t->hour = SQLUSMALLINT(hour);
    t->minute = SQLUSMALLINT(minute);
    t->second = SQLUSMALLINT(second);
    if (p == end || *p != '.')
        return true;
    ++p;
    const char* first = p;
    uint32_t fraction = 0;
    unsigned kept = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (kept < 9) {
            fraction = fraction * 10 + uint32_t(*p - '0');
            ++kept;
        } else if (*p != '0') {
            *fractionCut = true;
        }
    }
    if (p == first)
        return false;
    for (; kept < 9; ++kept)
        fraction *= 10;
    t->fraction = fraction;
    return true;
}

bool LeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysIn(unsigned month, unsigned year) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

DateTimeText::Fields Check(DateTimeLiteral kind, const TIMESTAMP_STRUCT& t) {
    if (kind != DateTimeLiteral::kTime &&
        (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysIn(t.month, unsigned(t.year))))
        return DateTimeText::kBadDate;
    if (kind != DateTimeLiteral::kDate && (t.hour > 23 || t.minute > 59 || t.second > 59))
        return DateTimeText::kBadTime;
    return DateTimeText::kValid;
}

// The value of a literal, with nothing before or after it.
DateTimeLiteral ReadValue(const char* p, const char* end, TIMESTAMP_STRUCT* t, bool* fractionCut) {
    const char* start = p;
    if (ReadDate(p, end, t)) {
        if (p == end)
            return DateTimeLiteral::kDate;
        if ((*p == ' ' || *p == 'T') && ReadTime(++p, end, t, fractionCut) && p == end)
            return DateTimeLiteral::kTimestamp;
        return DateTimeLiteral::kNone;
    }
    *t = TIMESTAMP_STRUCT();
    p = start;
    if (ReadTime(p, end, t, fractionCut) && p == end)
        return DateTimeLiteral::kTime;
    return DateTimeLiteral::kNone;
}

// The kind an escape's keyword names ("d", "t", "ts", in either case).
DateTimeLiteral EscapeKind(const char* p, const char* end) {
    size_t n = size_t(end - p);
    auto is = [&](size_t i, char c) { return i < n && (p[i] == c || p[i] == c - 'a' + 'A'); };
    if (n == 1 && is(0, 'd'))
        return DateTimeLiteral::kDate;
    if (n == 1 && is(0, 't'))
        return DateTimeLiteral::kTime;
    if (n == 2 && is(0, 't') && is(1, 's'))
        return DateTimeLiteral::kTimestamp;
    return DateTimeLiteral::kNone;
}

}  // namespace

DateTimeLiteral DateTimeText::Read(const char* text, size_t size) {
    *this = DateTimeText();
    const char* p = text;
    const char* end = text + (text ? strnlen(text, size) : 0);
    while (p < end && IsBlank(*p))
        ++p;
    while (end > p && IsBlank(end[-1]))
        --end;
    DateTimeLiteral escaped = DateTimeLiteral::kNone;
    if (p < end && *p == '{') {
        // {kw 'value'}: the keyword must name the value's kind.
        if (end[-1] != '}')
            return kind;
        const char* keyword = p + 1;
        while (keyword < end && IsBlank(*keyword))
            ++keyword;
        const char* quote = keyword;
        while (quote < end && *quote != '\'' && !IsBlank(*quote))
            ++quote;
        escaped = EscapeKind(keyword, quote);
        while (quote < end && IsBlank(*quote))
            ++quote;
        const char* close = end - 1;
        while (close > quote && IsBlank(close[-1]))
            --close;
        if (escaped == DateTimeLiteral::kNone || quote == end || *quote != '\'' || close - quote < 2 ||
            close[-1] != '\'')
            return kind;
        p = quote + 1;
        end = close - 1;
    }
    DateTimeLiteral read = ReadValue(p, end, &value, &fractionCut);
    if (read == DateTimeLiteral::kNone || (escaped != DateTimeLiteral::kNone && escaped != read)) {
        *this = DateTimeText();
        return kind;
    }
    kind = read;
    fields = Check(kind, value);
    return kind;
}

void Today(TIMESTAMP_STRUCT* timestamp) {
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    timestamp->year = SQLSMALLINT(local.tm_year + 1900);
    timestamp->month = SQLUSMALLINT(local.tm_mon + 1);
    timestamp->day = SQLUSMALLINT(local.tm_mday);
}

}  // namespace vordo
