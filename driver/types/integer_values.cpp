#include "types/integer_values.h"

#include <charconv>

#include "wire/little_endian.h"

namespace vordo {

int IntegerSourceValue::Store(ConversionTarget target, void* buffer, SQLLEN* length) const {
    bool checked = RuleFor(description.sqlType, target) == ConversionRule::kRange;
    return StoreInteger(target, Held(), checked, buffer, length);
}

int IntegerSourceValue::StoreDecimalText(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    char text[24];
    size_t n = size_t(std::to_chars(text, text + sizeof text, Held()).ptr - text);
    return StoreWholeText(text, n, buffer, bufferLength, length, true);
}

int BitValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreWholeText(value == 0 ? "0" : "1", 1, buffer, bufferLength, length, false);
}

int BitValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, 1, this->length, {false, HeldBytesRule::kNoLength}, buffer, bufferLength, length);
}

bool BitValue::Load(const uint8_t* data, uint32_t count) {
    value = PaddedBytes<1>(data, count).bytes[0];
    return true;
}

int TinyIntValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreDecimalText(buffer, bufferLength, length);
}

int TinyIntValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, 1, this->length, {true, HeldBytesRule::kValueLength}, buffer, bufferLength, length);
}

bool TinyIntValue::Load(const uint8_t* data, uint32_t count) {
    value = int8_t(PaddedBytes<1>(data, count).bytes[0]);
    return true;
}

int SmallIntValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreDecimalText(buffer, bufferLength, length);
}

int SmallIntValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, 2, this->length, {false, HeldBytesRule::kSizeLength}, buffer, bufferLength, length);
}

bool SmallIntValue::Load(const uint8_t* data, uint32_t count) {
    value = int16_t(LoadU16(PaddedBytes<2>(data, count).bytes));
    return true;
}

int IntegerValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreDecimalText(buffer, bufferLength, length);
}

int IntegerValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, 4, this->length, {false, HeldBytesRule::kSizeLength}, buffer, bufferLength, length);
}

bool IntegerValue::Load(const uint8_t* data, uint32_t count) {
    value = int32_t(LoadU32(PaddedBytes<4>(data, count).bytes));
    return true;
}

}  // namespace vordo
