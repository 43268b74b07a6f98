/*
 * Holds one date, time or timestamp column value as the matching ODBC structure and hands it to
 * the application in the C type asked for. Load decodes a column's data bytes through LoadForm
 * into value, and each conversion then reads value alone, so Load has to come first. Text goes
 * through the Format functions, binary hands out the structure itself, and the structure targets
 * get value or a new structure built from its fields. The int each conversion returns is the
 * result of its store helper.
 */
#include "types/datetime_values.h"

#include "wire/little_endian.h"
#include "wire/datetime_form.h"
#include "types/datetime_text.h"
#include "types/value_store.h"

namespace vordo {

namespace {

// Shared by the three ToBinary methods below, which deliver the ODBC structure as it lies in
// memory, not the column's data bytes: 6 bytes for a date or a time, 16 for a timestamp.
constexpr HeldBytesRule kStructure{false, HeldBytesRule::kSizeLength};

// The fields of a column's data bytes; missing bytes read as 0.
template <DateTimeKind kKind>
DateTimeForm LoadForm(const uint8_t* data, uint32_t count) {
    // The kind is a template parameter because SizeOf(kKind) sizes this array and so must be a
    // compile-time constant.
    PaddedBytes<DateTimeForm::SizeOf(kKind)> in(data, count);
    DateTimeForm form;
    form.Decode(kKind, in.bytes, sizeof in.bytes);
    return form;
}

}  // namespace

int DateValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    char text[kDateTimeTextSize];
    // The Format call fills text and yields its length while the arguments are evaluated, so both
    // are ready before StoreWholeText runs.
    return StoreWholeText(text, FormatDate(value, text), buffer, bufferLength, length, false);
}

int DateValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // The parameter length hides the member of the same name, so this-> is needed to reach the
    // value's own length.
    return StoreHeldBytes(&value, sizeof value, this->length, kStructure, buffer, bufferLength, length);
}

int DateValue::ToDate(void* buffer, SQLLEN* length) const { return StoreValue(buffer, length, value); }

int DateValue::ToTimestamp(void* buffer, SQLLEN* length) const {
    TIMESTAMP_STRUCT t = {};
    t.year = value.year;
    t.month = value.month;
    t.day = value.day;
    return StoreValue(buffer, length, t);
}

bool DateValue::Load(const uint8_t* data, uint32_t count) {
    DateTimeForm form = LoadForm<DateTimeKind::Date>(data, count);
    value.year = form.year;
    value.month = form.month;
    value.day = form.day;
    return true;
}

int TimeValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    char text[kDateTimeTextSize];
    return StoreWholeText(text, FormatTime(value, text), buffer, bufferLength, length, false);
}

int TimeValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, sizeof value, this->length, kStructure, buffer, bufferLength, length);
}

int TimeValue::ToTime(void* buffer, SQLLEN* length) const { return StoreValue(buffer, length, value); }

int TimeValue::ToTimestamp(void* buffer, SQLLEN* length) const {
    TIMESTAMP_STRUCT t = {};
    t.hour = value.hour;
    t.minute = value.minute;
    t.second = value.second;
    return StoreValue(buffer, length, t);
}

bool TimeValue::Load(const uint8_t* data, uint32_t count) {
    DateTimeForm form = LoadForm<DateTimeKind::Time>(data, count);
    value.hour = form.hour;
    value.minute = form.minute;
    value.second = form.second;
    return true;
}

int TimestampValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    char text[kDateTimeTextSize];
    return StoreWholeText(text, FormatTimestamp(value, text), buffer, bufferLength, length, false);
}

int TimestampValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, sizeof value, this->length, kStructure, buffer, bufferLength, length);
}

int TimestampValue::ToDate(void* buffer, SQLLEN* length) const {
    DATE_STRUCT d = {value.year, value.month, value.day};
    bool timeOfDay = value.hour != 0 || value.minute != 0 || value.second != 0;
    return StoreValue(buffer, length, d, timeOfDay ? CONV_FRACTION : CONV_OK);
}

int TimestampValue::ToTime(void* buffer, SQLLEN* length) const {
    TIME_STRUCT t = {value.hour, value.minute, value.second};
    // Dropping the date is not reported, only a lost fraction is: 2024-05-01 13:05:09.5 gives
    // 13:05:09 with CONV_FRACTION, and without the .5 it gives CONV_OK.
    return StoreValue(buffer, length, t, value.fraction != 0 ? CONV_FRACTION : CONV_OK);
}

int TimestampValue::ToTimestamp(void* buffer, SQLLEN* length) const { return StoreValue(buffer, length, value); }

bool TimestampValue::Load(const uint8_t* data, uint32_t count) {
    DateTimeForm form = LoadForm<DateTimeKind::Timestamp>(data, count);
    value.year = form.year;
    value.month = form.month;
    value.day = form.day;
    value.hour = form.hour;
    value.minute = form.minute;
    value.second = form.second;
    value.fraction = form.fraction;
    return true;
}

}  // namespace vordo
