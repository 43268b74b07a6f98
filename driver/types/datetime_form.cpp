/*
 * Writes and reads the wire form of a date, time or timestamp with one pointer that moves past
 * each group of fields the kind has. The groups must keep the order date, time, fraction in both
 * directions, because the offsets follow from the groups before them.
 */
#include "types/datetime_form.h"

#include "protocol/little_endian.h"

namespace vordo {

size_t DateTimeForm::Encode(DateTimeKind kind, uint8_t* out) const {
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

bool DateTimeForm::Decode(DateTimeKind kind, const uint8_t* in, size_t count) {
    if (count < SizeOf(kind))
        return false;
    const uint8_t* p = in;
    if (kind != DateTimeKind::Time) {
        // Read as unsigned and cast back, so 0xFFFF gives year -1.
        year = int16_t(LoadU16(p));
        month = LoadU16(p + 2);
        day = LoadU16(p + 4);
        p += 6;
    }
    if (kind != DateTimeKind::Date) {
        // Offset 0 for a time, 6 for a timestamp.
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
