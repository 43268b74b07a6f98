// DateTimeForm: a date, a time or a timestamp as the fields of its wire
// form. A timestamp is year, month, day, hour, minute and second as 16-bit
// words and the fraction in nanoseconds as a 32-bit word, little-endian;
// a date is its first three words and a time the next three.
// Header-only and dependency-free: both ends use it, once per value of
// every row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/little_endian.h"

namespace vordo {

enum class DateTimeKind { Date, Time, Timestamp };

struct DateTimeForm {
    static constexpr size_t kDateSize = 6;
    static constexpr size_t kTimeSize = 6;
    static constexpr size_t kTimestampSize = 16;
    static constexpr size_t kMaxSize = kTimestampSize;

    static constexpr size_t SizeOf(DateTimeKind kind) {
        return kind == DateTimeKind::Timestamp ? kTimestampSize : kind == DateTimeKind::Date ? kDateSize : kTimeSize;
    }

    // The fields of the kind only; returns SizeOf(kind).
    size_t Encode(DateTimeKind kind, uint8_t* out) const;
    // Sets the fields of the kind and leaves the others; false (and nothing
    // changed) when count is short of SizeOf(kind).
    bool Decode(DateTimeKind kind, const uint8_t* in, size_t count);

    int16_t year = 0;
    uint16_t month = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0;
    uint32_t fraction = 0;  // nanoseconds
};

inline size_t DateTimeForm::Encode(DateTimeKind kind, uint8_t* out) const {
    uint8_t* p = out;
    if (kind != DateTimeKind::Time) {
        StoreU16(p, uint16_t(year));
        StoreU16(p + 2, month);
        StoreU16(p + 4, day);
        p += 6;
    }
    if (kind != DateTimeKind::Date) {
        StoreU16(p, hour);
        StoreU16(p + 2, minute);
        StoreU16(p + 4, second);
        p += 6;
    }
    if (kind == DateTimeKind::Timestamp) {
        StoreU32(p, fraction);
        p += 4;
    }
    return size_t(p - out);
}

inline bool DateTimeForm::Decode(DateTimeKind kind, const uint8_t* in, size_t count) {
    if (count < SizeOf(kind))
        return false;
    const uint8_t* p = in;
    if (kind != DateTimeKind::Time) {
        year = int16_t(LoadU16(p));
        month = LoadU16(p + 2);
        day = LoadU16(p + 4);
        p += 6;
    }
    if (kind != DateTimeKind::Date) {
        hour = LoadU16(p);
        minute = LoadU16(p + 2);
        second = LoadU16(p + 4);
        p += 6;
    }
    if (kind == DateTimeKind::Timestamp)
        fraction = LoadU32(p);
    return true;
}

}  // namespace vordo
