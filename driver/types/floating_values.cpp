/*
 * Converts REAL, FLOAT and NUMERIC column values to the C types an application asks for. Load
 * fills the derived class's value from the column's data bytes, and the base class reads it back
 * through the virtual Value() as a double, so one set of numeric conversions serves all three. A
 * derived class overrides a conversion where the detour through double is needless or would lose
 * digits: REAL to a single, and NUMERIC to 64-bit integers and to text. Binary output is taken
 * from the held value, not from Value().
 */
#include "types/floating_values.h"

#include <cmath>
#include <cstring>

#include "wire/little_endian.h"
#include "types/format_double.h"
#include "types/number_text.h"
#include "types/value_store.h"

namespace vordo {

int FloatingSourceValue::ToBit(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToBit, Value(), buffer, length);
}

int FloatingSourceValue::ToTinyInt(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToTinyInt, Value(), buffer, length);
}

int FloatingSourceValue::ToUTinyInt(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToUTinyInt, Value(), buffer, length);
}

int FloatingSourceValue::ToShort(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToShort, Value(), buffer, length);
}

int FloatingSourceValue::ToUShort(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToUShort, Value(), buffer, length);
}

int FloatingSourceValue::ToLong(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToLong, Value(), buffer, length);
}

int FloatingSourceValue::ToULong(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToULong, Value(), buffer, length);
}

int FloatingSourceValue::ToSBigInt(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToSBigInt, Value(), buffer, length);
}

int FloatingSourceValue::ToUBigInt(void* buffer, SQLLEN* length) const {
    return StoreTruncated(kToUBigInt, Value(), buffer, length);
}

int FloatingSourceValue::ToFloat(void* buffer, SQLLEN* length) const {
    return StoreSingle(Value(), true, buffer, length);
}

int FloatingSourceValue::ToDouble(void* buffer, SQLLEN* length) const { return StoreValue(buffer, length, Value()); }

int FloatingSourceValue::StoreFormatted(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    char text[kFormatDoubleSize];
    size_t point = 0;
    size_t n = FormatDouble(Value(), text, sizeof text, &point);
    // The point tells StoreNumberText how much must fit: "123.45" passes n 6 and point 3, so the
    // decimals may be cut, while "1.5E-10" passes 7 for both and cannot lose its exponent.
    return StoreNumberText(text, n, point, buffer, bufferLength, length);
}

int RealValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // The single is widened to double before it is formatted, so its own rounding can show within
    // the twelve digits: a held 0.1 comes out as "0.10000000149".
    return StoreFormatted(buffer, bufferLength, length);
}

// The held value already is a single, so the base class's narrowing and its check for a changed
// value are not needed.
int RealValue::ToFloat(void* buffer, SQLLEN* length) const { return StoreValue(buffer, length, value); }

int RealValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, 4, this->length, {true, HeldBytesRule::kValueLength}, buffer, bufferLength, length);
}

bool RealValue::Load(const uint8_t* data, uint32_t count) {
    // The PaddedBytes temporary lives until the end of this statement, long enough for LoadF32 to
    // read its bytes.
    value = LoadF32(PaddedBytes<4>(data, count).bytes);
    return true;
}

int FloatValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreFormatted(buffer, bufferLength, length);
}

int FloatValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreHeldBytes(&value, 8, this->length, {true, HeldBytesRule::kSizeLength}, buffer, bufferLength, length);
}

bool FloatValue::Load(const uint8_t* data, uint32_t count) {
    value = LoadF64(PaddedBytes<8>(data, count).bytes);
    return true;
}

// Takes the digits by way of their decimal text, since a double has only 53 bits: 9007199254740993
// would arrive as 9007199254740992.
int NumericValue::StoreExact(ConversionTarget target, void* buffer, SQLLEN* length) const {
    char text[PackedDecimal::kTextSize];
    size_t n = value.ToText(text, sizeof text);
    NumberText number;
    uint64_t magnitude;
    bool fraction;
    // The order matters: the text must fit before it is read, and it must be read before Whole is
    // asked. magnitude and fraction are not initialized, so they are used only when all three
    // steps succeed; otherwise the double path below takes over.
    if (n < sizeof text && number.Read(text, n, NumberForm::kExact) && number.Whole(&magnitude, &fraction))
        return StoreWhole(target, number.Negative(), magnitude, fraction, buffer, length);
    return StoreTruncated(target, Value(), buffer, length);
}

int NumericValue::ToSBigInt(void* buffer, SQLLEN* length) const { return StoreExact(kToSBigInt, buffer, length); }
int NumericValue::ToUBigInt(void* buffer, SQLLEN* length) const { return StoreExact(kToUBigInt, buffer, length); }

int NumericValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // Exact: twelve significant digits of a double would change the value
    // of wider decimals.
    char text[PackedDecimal::kTextSize];
    size_t n = value.ToText(text, sizeof text);
    const char* point = static_cast<const char*>(std::memchr(text, '.', n));
    // A text without a '.' counts as all whole digits: "123" passes point 3, equal to n, just as
    // "123.45" passes 3 with n 6.
    return StoreNumberText(text, n, point ? size_t(point - text) : n, buffer, bufferLength, length);
}

int NumericValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    // The application gets the decimal in its parameter encoding, which is not the result form
    // that Load takes in; the two have separate size constants.
    uint8_t bytes[PackedDecimal::kParameterSize];
    value.EncodeParameter(bytes);
    return StoreHeldBytes(bytes, sizeof bytes, this->length, {true, HeldBytesRule::kValueLength}, buffer, bufferLength,
                          length);
}

bool NumericValue::Load(const uint8_t* data, uint32_t count) {
    value.SetResultBytes(PaddedBytes<PackedDecimal::kResultSize>(data, count).bytes);
    return true;
}

}  // namespace vordo
