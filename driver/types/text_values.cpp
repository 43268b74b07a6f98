#include "types/text_values.h"

#include <cstring>

#include "types/datetime_text.h"
#include "types/number_text.h"
#include "types/value_store.h"

namespace vordo {

namespace {

// Characters before the first NUL, within the data bytes.
size_t TextLength(const uint8_t* data, uint32_t count) {
    // An empty value skips memchr, so data is not read when count is 0.
    const void* nul = count > 0 ? std::memchr(data, 0, count) : nullptr;
    return nul ? size_t(static_cast<const uint8_t*>(nul) - data) : count;
}

}  // namespace

// Differs from ToBinary in the final flag alone.
int TextSourceValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreCutBytes(Text(), TextSize(), buffer, bufferLength, length, true);
}

int TextSourceValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreCutBytes(Text(), TextSize(), buffer, bufferLength, length, false);
}

int TextSourceValue::StoreNumber(ConversionTarget target, void* buffer, SQLLEN* length) const {
    // Every numeric target takes ODBC's numeric literals, the exponent form
    // included.
    NumberText number;
    if (!number.Read(Text(), TextSize(), NumberForm::kWithExponent))
        return CONV_NOT_NUMBER;
    if (target == kToFloat || target == kToDouble) {
        double d;
        if (!number.ToDouble(&d))
            return CONV_LOST;
        return target == kToFloat ? StoreSingle(d, false, buffer, length) : StoreValue(buffer, length, d);
    }
    uint64_t magnitude;
    bool fraction;
    if (!number.Whole(&magnitude, &fraction))
        return CONV_LOST;
    return StoreWhole(target, number.Negative(), magnitude, fraction, buffer, length);
}

int TextSourceValue::ToBit(void* buffer, SQLLEN* length) const { return StoreNumber(kToBit, buffer, length); }
int TextSourceValue::ToTinyInt(void* buffer, SQLLEN* length) const { return StoreNumber(kToTinyInt, buffer, length); }
int TextSourceValue::ToUTinyInt(void* buffer, SQLLEN* length) const { return StoreNumber(kToUTinyInt, buffer, length); }
int TextSourceValue::ToShort(void* buffer, SQLLEN* length) const { return StoreNumber(kToShort, buffer, length); }
int TextSourceValue::ToUShort(void* buffer, SQLLEN* length) const { return StoreNumber(kToUShort, buffer, length); }
int TextSourceValue::ToLong(void* buffer, SQLLEN* length) const { return StoreNumber(kToLong, buffer, length); }
int TextSourceValue::ToULong(void* buffer, SQLLEN* length) const { return StoreNumber(kToULong, buffer, length); }
int TextSourceValue::ToSBigInt(void* buffer, SQLLEN* length) const { return StoreNumber(kToSBigInt, buffer, length); }
int TextSourceValue::ToUBigInt(void* buffer, SQLLEN* length) const { return StoreNumber(kToUBigInt, buffer, length); }
int TextSourceValue::ToFloat(void* buffer, SQLLEN* length) const { return StoreNumber(kToFloat, buffer, length); }
int TextSourceValue::ToDouble(void* buffer, SQLLEN* length) const { return StoreNumber(kToDouble, buffer, length); }

int TextSourceValue::ToDate(void* buffer, SQLLEN* length) const {
    DateTimeText text;
    DateTimeLiteral kind = text.Read(Text(), TextSize());
    if (kind != DateTimeLiteral::kDate && kind != DateTimeLiteral::kTimestamp)
        return CONV_NOT_DATE;
    if (text.fields != DateTimeText::kValid)
        return text.fields == DateTimeText::kBadDate ? CONV_BAD_DATE : CONV_BAD_TIME;
    const TIMESTAMP_STRUCT& t = text.value;
    DATE_STRUCT date = {t.year, t.month, t.day};
    bool timeOfDay = t.hour != 0 || t.minute != 0 || t.second != 0 || t.fraction != 0;
    return StoreValue(buffer, length, date, timeOfDay ? CONV_FRACTION : CONV_OK);
}

int TextSourceValue::ToTime(void* buffer, SQLLEN* length) const {
    // A timestamp gives its time of day, the date dropped.
    DateTimeText text;
    DateTimeLiteral kind = text.Read(Text(), TextSize());
    if (kind != DateTimeLiteral::kTime && kind != DateTimeLiteral::kTimestamp)
        return CONV_NOT_TIME;
    if (text.fields != DateTimeText::kValid)
        return text.fields == DateTimeText::kBadDate ? CONV_BAD_DATE : CONV_BAD_TIME;
    const TIMESTAMP_STRUCT& t = text.value;
    TIME_STRUCT time = {t.hour, t.minute, t.second};
    return StoreValue(buffer, length, time, t.fraction != 0 || text.fractionCut ? CONV_FRACTION : CONV_OK);
}

int TextSourceValue::ToTimestamp(void* buffer, SQLLEN* length) const {
    // A date is its midnight, a time of day is today's.
    DateTimeText text;
    DateTimeLiteral kind = text.Read(Text(), TextSize());
    if (kind == DateTimeLiteral::kNone)
        return CONV_NOT_TIMESTAMP;
    if (text.fields != DateTimeText::kValid)
        return text.fields == DateTimeText::kBadDate ? CONV_BAD_DATE : CONV_BAD_TIME;
    TIMESTAMP_STRUCT t = text.value;
    if (kind == DateTimeLiteral::kTime)
        Today(&t);
    return StoreValue(buffer, length, t, text.fractionCut ? CONV_FRACTION : CONV_OK);
}

bool CharValue::Load(const uint8_t* data, uint32_t count) {
    // Padded to the column's length, never cut to it: a server that counts
    // the length in characters sends more bytes than that for text beyond
    // ASCII, and SQLite keeps whatever it was given.
    size_t n = TextLength(data, count);
    uint32_t padded = PaddedLength(description.length);
    length = n > padded ? uint32_t(n) : padded;
    if (!text.Reserve(size_t(length) + 1))
        return false;
    std::memset(text.Data(), 0, size_t(length) + 1);
    if (n > 0)
        std::memcpy(text.Data(), data, n);
    return true;
}

bool VariableTextValue::Load(const uint8_t* data, uint32_t count) {
    size_t n = TextLength(data, count);
    if (!text.Reserve(n + 1)) {
        // A failed load must not leave the previous row's length in force.
        length = 0;
        return false;
    }
    if (n > 0)
        std::memcpy(text.Data(), data, n);
    text.Data()[n] = 0;
    // Here length follows the row, so TextSize() gives the characters just loaded, without the
    // NUL.
    length = uint32_t(n);
    return true;
}

}  // namespace vordo
