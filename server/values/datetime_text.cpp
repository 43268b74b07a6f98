/*
 * Converts between ISO date and time texts and DateTimeParts, in both directions. Parsing moves a
 * forward-only Reader through ReadDate and ReadTime, insists that the whole text was used, then
 * zeroes the fields the requested kind does not carry. Formatting writes the fields into a
 * caller's buffer by hand, and FormatDateTime wraps that buffer in a string. Parsing refuses
 * fields out of range, while formatting prints them as they are.
 */
#include "values/datetime_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vordad {

namespace {

// Keeps a reference to the text, so the string must outlive the Reader. A failed Char leaves the
// position alone, which lets callers probe for optional separators. A failed Digits may already
// have passed some digits, so callers give up after it.
class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    bool Digits(size_t n, unsigned& v) {
        v = 0;
        for (size_t k = 0; k < n; ++k, ++i_) {
            if (i_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[i_])))
                return false;
            v = v * 10 + static_cast<unsigned>(s_[i_] - '0');
        }
        return true;
    }
    bool Char(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return i_ == s_.size(); }
    bool Peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool PeekDigit() const { return i_ < s_.size() && isdigit(static_cast<unsigned char>(s_[i_])); }
    size_t Position() const { return i_; }

private:
    const std::string& s_;
    size_t i_ = 0;
};

// Zero dates (0000-00-00) are allowed: the driver sends them for a time
// given to a timestamp parameter.
bool ReadDate(Reader& r, DateTimeParts& p) {
    unsigned y, m, d;
    if (!r.Digits(4, y) || !r.Char('-') || !r.Digits(2, m) || !r.Char('-') || !r.Digits(2, d))
        return false;
    if (m > 12 || d > 31)
        return false;
    p.year = static_cast<int16_t>(y);
    p.month = static_cast<uint16_t>(m);
    p.day = static_cast<uint16_t>(d);
    return true;
}

bool ReadTime(Reader& r, DateTimeParts& p) {
    unsigned h, mi, s = 0;
    if (!r.Digits(2, h) || !r.Char(':') || !r.Digits(2, mi))
        return false;
    // Seconds are optional, so "04:05" reads as 04:05:00, but once the second colon is taken two
    // digits must follow.
    if (r.Char(':') && !r.Digits(2, s))
        return false;
    if (h > 23 || mi > 59 || s > 60)
        return false;
    p.hour = static_cast<uint16_t>(h);
    p.minute = static_cast<uint16_t>(mi);
    p.second = static_cast<uint16_t>(s);
    if (r.Char('.')) {
        // The first digit weighs 100000000 nanoseconds, so ".25" gives 200000000 + 50000000 =
        // 250000000. After nine digits scale is 0, and further digits are consumed without adding
        // anything.
        uint32_t f = 0, scale = 100000000;
        if (!r.PeekDigit())
            return false;
        while (r.PeekDigit()) {
            unsigned digit;
            r.Digits(1, digit);
            f += digit * scale;
            scale /= 10;
        }
        p.fraction = f;
    }
    return true;
}

}  // namespace

bool ParseDateTime(const std::string& text, DateTimeKind kind, DateTimeParts& parts) {
    DateTimeParts p;
    Reader r(text);
    // A colon at index 2 can only belong to a time, since a date needs four digits first.
    bool isTimeText = text.size() >= 3 && text[2] == ':';
    if (isTimeText) {
        if (kind != DateTimeKind::Time || !ReadTime(r, p))
            return false;
    } else {
        if (!ReadDate(r, p))
            return false;
        if (r.Char(' ') || r.Char('T')) {
            if (!ReadTime(r, p))
                return false;
        }
        // The bare date takes ten characters; a position beyond that means ReadTime has run.
        if (kind == DateTimeKind::Time && r.Position() <= 10)
            return false;  // a bare date has no time to give
    }
    if (!r.AtEnd())
        return false;
    // The time part was still checked above, so "2001-02-03 25:00" fails even when only the date
    // is wanted.
    if (kind == DateTimeKind::Date)
        p.hour = p.minute = p.second = 0, p.fraction = 0;
    if (kind == DateTimeKind::Time)
        p.year = 0, p.month = p.day = 0, p.fraction = 0;
    // Reached only on success, so a failed call leaves the caller's parts untouched.
    parts = p;
    return true;
}

namespace {

// What snprintf's "%04d" and "%02u" write, for fields in those widths.
char* TwoDigits(char* p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
}

char* PutDate(char* p, const DateTimeParts& d) {
    unsigned y = static_cast<unsigned>(d.year);
    p = TwoDigits(TwoDigits(p, y / 100), y % 100);
    *p++ = '-';
    p = TwoDigits(p, d.month);
    *p++ = '-';
    return TwoDigits(p, d.day);
}

char* PutTime(char* p, const DateTimeParts& d) {
    p = TwoDigits(p, d.hour);
    *p++ = ':';
    p = TwoDigits(p, d.minute);
    *p++ = ':';
    return TwoDigits(p, d.second);
}

}  // namespace

// The usual path writes no terminator, so callers must go by the returned length.
size_t PutDateTime(const DateTimeParts& p, DateTimeKind kind, char (&out)[kDateTimeTextSize]) {
    // TwoDigits gives digits only up to 99, and PutDate splits the year into two such pairs, so
    // anything outside these bounds has to go through snprintf.
    bool usual = p.year >= 0 && p.year <= 9999 && p.month <= 99 && p.day <= 99 && p.hour <= 99 && p.minute <= 99 &&
                 p.second <= 99;
    char* end = out;
    if (!usual) {
        // Fields the driver should not send, shown as they are.
        int n = 0;
        switch (kind) {
        case DateTimeKind::Date: n = snprintf(out, sizeof out, "%04d-%02u-%02u", p.year, p.month, p.day); break;
        case DateTimeKind::Time: n = snprintf(out, sizeof out, "%02u:%02u:%02u", p.hour, p.minute, p.second); break;
        case DateTimeKind::Timestamp:
            n = snprintf(out, sizeof out, "%04d-%02u-%02u %02u:%02u:%02u", p.year, p.month, p.day, p.hour, p.minute,
                         p.second);
            break;
        }
        end = out + n;
    } else if (kind == DateTimeKind::Date) {
        end = PutDate(end, p);
    } else if (kind == DateTimeKind::Time) {
        end = PutTime(end, p);
    } else {
        end = PutDate(end, p);
        *end++ = ' ';
        end = PutTime(end, p);
    }
    if (kind == DateTimeKind::Timestamp && p.fraction) {
        // Nanoseconds without the zeros at their end.
        char f[9];
        // The remainder keeps the value within nine digits. 250000000 fills f with "250000000" and
        // is cut to ".25"; 5000000 keeps its leading zeros and becomes ".005".
        uint32_t v = p.fraction % 1000000000u;
        for (int k = 8; k >= 0; --k, v /= 10)
            f[k] = static_cast<char>('0' + v % 10);
        int len = 9;
        while (len > 1 && f[len - 1] == '0')
            --len;
        *end++ = '.';
        memcpy(end, f, static_cast<size_t>(len));
        end += len;
    }
    return static_cast<size_t>(end - out);
}

std::string FormatDateTime(const DateTimeParts& parts, DateTimeKind kind) {
    char out[kDateTimeTextSize];
    return std::string(out, PutDateTime(parts, kind, out));
}

}  // namespace vordad
