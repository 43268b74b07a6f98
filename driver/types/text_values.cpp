#include "types/text_values.h"

#include <cmath>
#include <cstring>

#include "types/datetime_text.h"
#include "types/number_text.h"
#include "types/value_store.h"

namespace vordo {

namespace {

// Characters before the first NUL, within the data bytes.
size_t TextLength(const uint8_t* data, uint32_t count) {
    const void* nul = count > 0 ? std::memchr(data, 0, count) : nullptr;
    return nul ? size_t(static_cast<const uint8_t*>(nul) - data) : count;
}

}  // namespace

int TextSourceValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreCutBytes(Text(), TextSize(), buffer, bufferLength, length, true);
}

int TextSourceValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreCutBytes(Text(), TextSize(), buffer, bufferLength, length, false);
}

int TextSourceValue::StoreNumber(ConversionTarget target, void* buffer, SQLLEN* length) const {
    int exact;
    if ((target == kToSBigInt || target == kToUBigInt) &&
        StoreExactInteger(target, Text(), TextSize(), false, buffer, length, &exact))
        return exact;
    double d;
    if (!ReadLeadingNumber(Text(), TextSize(), &d))
        return CONV_LOST;
    if (target == kToFloat)
        return StoreSingle(d, false, buffer, length);
    if (target == kToDouble)
        return std::isinf(d) ? CONV_LOST : StoreValue(buffer, length, d);
    return StoreTruncated(target, d, buffer, length);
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
    DATE_STRUCT date;
    return ReadDateText(Text(), TextSize(), &date) ? StoreValue(buffer, length, date) : CONV_LOST;
}

int TextSourceValue::ToTime(void* buffer, SQLLEN* length) const {
    TIME_STRUCT time;
    return ReadTimeText(Text(), TextSize(), &time) ? StoreValue(buffer, length, time) : CONV_LOST;
}

int TextSourceValue::ToTimestamp(void* buffer, SQLLEN* length) const {
    TIMESTAMP_STRUCT timestamp;
    return ReadTimestampText(Text(), TextSize(), &timestamp) ? StoreValue(buffer, length, timestamp) : CONV_LOST;
}

bool CharValue::Load(const uint8_t* data, uint32_t count) {
    length = PaddedLength(length);
    if (!text.Reserve(size_t(length) + 1))
        return false;
    std::memset(text.Data(), 0, size_t(length) + 1);
    size_t n = TextLength(data, count);
    if (n > length)
        n = length;
    if (n > 0)
        std::memcpy(text.Data(), data, n);
    return true;
}

bool VariableTextValue::Load(const uint8_t* data, uint32_t count) {
    size_t n = TextLength(data, count);
    if (!text.Reserve(n + 1)) {
        length = 0;
        return false;
    }
    if (n > 0)
        std::memcpy(text.Data(), data, n);
    text.Data()[n] = 0;
    length = uint32_t(n);
    return true;
}

}  // namespace vordo
