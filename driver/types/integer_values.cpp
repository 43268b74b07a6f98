/*
 * Converts BIT, TINYINT, SMALLINT and INTEGER column values to the C types an application asks
 * for. Load assembles value from the data bytes, Held() widens it to 64 bits, and Store or
 * StoreDecimalText delivers that, so the numeric code exists once for all widths. Binary output
 * bypasses Held() and hands out value in its own width. What differs by type is looked up at
 * compile time in IntegerColumn<T>.
 */
#include "types/integer_values.h"

#include <charconv>

#include "wire/little_endian.h"

namespace vordo {

namespace {

// What an integer column of held type T is apart from its value: the
// length of its text, how its bytes go to SQL_C_BINARY, and whether its
// text is the BIT's "0" or "1" rather than the decimal value.
template <class T>
struct IntegerColumn;

template <>
struct IntegerColumn<uint8_t> {
    static constexpr uint32_t kDisplaySize = 1;
    static constexpr HeldBytesRule kBinary{false, HeldBytesRule::kNoLength};
    static constexpr bool kBitText = true;
};
template <>
struct IntegerColumn<int8_t> {
    // Room for the longest text with its sign, "-128"; likewise 6 below for "-32768" and 11 for
    // "-2147483648".
    static constexpr uint32_t kDisplaySize = 4;
    static constexpr HeldBytesRule kBinary{true, HeldBytesRule::kValueLength};
    static constexpr bool kBitText = false;
};
template <>
struct IntegerColumn<int16_t> {
    static constexpr uint32_t kDisplaySize = 6;
    static constexpr HeldBytesRule kBinary{false, HeldBytesRule::kSizeLength};
    static constexpr bool kBitText = false;
};
template <>
struct IntegerColumn<int32_t> {
    static constexpr uint32_t kDisplaySize = 11;
    static constexpr HeldBytesRule kBinary{false, HeldBytesRule::kSizeLength};
    static constexpr bool kBitText = false;
};

}  // namespace

int IntegerSourceValue::Store(ConversionTarget target, void* buffer, SQLLEN* length) const {
    // The rule depends on the column's SQL type as well as the target, so description must be set
    // before a conversion; only kRange asks for the check.
    bool checked = RuleFor(description.sqlType, target) == ConversionRule::kRange;
    return StoreInteger(target, Held(), checked, buffer, length);
}

int IntegerSourceValue::StoreDecimalText(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // The longest 64-bit text, "-9223372036854775808", has 20 characters. to_chars writes no NUL,
    // so n alone marks the end.
    char text[24];
    size_t n = size_t(std::to_chars(text, text + sizeof text, Held()).ptr - text);
    return StoreWholeText(text, n, buffer, bufferLength, length, true);
}

template <class T>
int IntegerColumnValue<T>::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // Any nonzero byte reads as "1" here, so a held 2 gives "1" as text.
    if constexpr (IntegerColumn<T>::kBitText)
        return StoreWholeText(value == 0 ? "0" : "1", 1, buffer, bufferLength, length, false);
    else
        return StoreDecimalText(buffer, bufferLength, length);
}

template <class T>
int IntegerColumnValue<T>::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, sizeof(T), this->length, IntegerColumn<T>::kBinary, buffer, bufferLength, length);
}

template <class T>
uint32_t IntegerColumnValue<T>::DisplaySize() const {
    return IntegerColumn<T>::kDisplaySize;
}

template <class T>
bool IntegerColumnValue<T>::Load(const uint8_t* data, uint32_t count) {
    PaddedBytes<sizeof(T)> in(data, count);
    // The loaders return unsigned numbers, and the cast to T brings back the sign: bytes FE FF
    // load as 0xFFFE and become -2 in an int16_t.
    if constexpr (sizeof(T) == 1)
        value = T(in.bytes[0]);
    else if constexpr (sizeof(T) == 2)
        value = T(LoadU16(in.bytes));
    else
        value = T(LoadU32(in.bytes));
    return true;
}

// The member bodies are visible only here and the header declares these instantiations extern, so
// another held type needs a line here, one there and its own IntegerColumn specialization.
template class IntegerColumnValue<uint8_t>;
template class IntegerColumnValue<int8_t>;
template class IntegerColumnValue<int16_t>;
template class IntegerColumnValue<int32_t>;

}  // namespace vordo
