// DateTimeForm: a date, a time or a timestamp as the fields of its wire
// form. A timestamp is year, month, day, hour, minute and second as 16-bit
// words and the fraction in nanoseconds as a 32-bit word, little-endian;
// a date is its first three words and a time the next three.
// Dependency-free so that the server links it.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace vordo
