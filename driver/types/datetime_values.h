// The date and time columns, held as the ODBC structures.
#pragma once

#include "types/typed_value.h"

namespace vordo {

// Holds one date that Load overwrites in place. The conversions are const and work from value
// alone, so one loaded value can be converted several times, to different targets. Targets without
// an override here keep the behaviour of TypedValue.
class DateValue final : public TypedValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToDate(void* buffer, SQLLEN* length) const override;
    int ToTimestamp(void* buffer, SQLLEN* length) const override;
    // Ten characters, as in 2024-03-05.
    uint32_t DisplaySize() const override { return 10; }
    bool Load(const uint8_t* data, uint32_t count) override;

    DATE_STRUCT value = {};
};

// Has no ToDate override, since a time of day holds no date to give; that request is left to
// TypedValue.
class TimeValue final : public TypedValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToTime(void* buffer, SQLLEN* length) const override;
    int ToTimestamp(void* buffer, SQLLEN* length) const override;
    // Eight characters, as in 10:20:30.
    uint32_t DisplaySize() const override { return 8; }
    bool Load(const uint8_t* data, uint32_t count) override;

    TIME_STRUCT value = {};
};

// Has both a date and a time of day, so it overrides ToDate as well as ToTime; each drops the
// other half.
class TimestampValue final : public TypedValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    // Cut when the time of day is not 0.
    int ToDate(void* buffer, SQLLEN* length) const override;
    // Cut when the fraction is not 0.
    int ToTime(void* buffer, SQLLEN* length) const override;
    int ToTimestamp(void* buffer, SQLLEN* length) const override;
    // 10 for the date, 1 for the separator and 8 for the time.
    uint32_t DisplaySize() const override { return 19; }
    bool Load(const uint8_t* data, uint32_t count) override;

    TIMESTAMP_STRUCT value = {};
};

}  // namespace vordo
