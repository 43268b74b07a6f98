// The integer columns: BIT, TINYINT, SMALLINT and INTEGER. One class
// template of the held type, as a columnar library's ColumnVector<T>, with
// an alias per SQL type; what tells the columns apart (their text, their
// binary form, their display size) is IntegerColumn<T> in the .cpp.
#pragma once

#include <cstdint>

#include "types/typed_value.h"
#include "types/value_store.h"

namespace vordo {

// The numeric conversions of every integer source: the grid row of the
// column's type says which targets take the value as is and which check it
// against their range.
class IntegerSourceValue : public TypedValue {
public:
    // This and the following overrides differ only in the target constant. Store uses it twice, to
    // look up the rule for the column type and to tell StoreInteger what to write, so a wrong
    // constant would change both the check and the stored type.
    int ToBit(void* buffer, SQLLEN* length) const override { return Store(kToBit, buffer, length); }
    int ToTinyInt(void* buffer, SQLLEN* length) const override { return Store(kToTinyInt, buffer, length); }
    int ToUTinyInt(void* buffer, SQLLEN* length) const override { return Store(kToUTinyInt, buffer, length); }
    int ToShort(void* buffer, SQLLEN* length) const override { return Store(kToShort, buffer, length); }
    int ToUShort(void* buffer, SQLLEN* length) const override { return Store(kToUShort, buffer, length); }
    int ToLong(void* buffer, SQLLEN* length) const override { return Store(kToLong, buffer, length); }
    int ToULong(void* buffer, SQLLEN* length) const override { return Store(kToULong, buffer, length); }
    int ToFloat(void* buffer, SQLLEN* length) const override { return Store(kToFloat, buffer, length); }
    int ToDouble(void* buffer, SQLLEN* length) const override { return Store(kToDouble, buffer, length); }
    // Every held value fits this target, since the widest source has 32 bits.
    int ToSBigInt(void* buffer, SQLLEN* length) const override { return Store(kToSBigInt, buffer, length); }
    // Only negative values lie outside this target's range; no held value is too large for it.
    int ToUBigInt(void* buffer, SQLLEN* length) const override { return Store(kToUBigInt, buffer, length); }

protected:
    // The held value widened to 64 bits with its sign kept. That is wide enough for each subclass,
    // so Store and StoreDecimalText need no code per width.
    virtual int64_t Held() const = 0;
    int Store(ConversionTarget target, void* buffer, SQLLEN* length) const;
    // The decimal text of the held value, delivered whole or refused.
    int StoreDecimalText(void* buffer, SQLLEN bufferLength, SQLLEN* length) const;
};

// An integer column held as T, loaded from its sizeof(T) little-endian
// bytes. Instantiated for the four held types below only.
template <class T>
class IntegerColumnValue final : public IntegerSourceValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    uint32_t DisplaySize() const override;
    bool Load(const uint8_t* data, uint32_t count) override;

    T value = 0;

protected:
    int64_t Held() const override { return value; }
};

// BIT is held as its byte and passed on whatever its value, also to the
// signed targets.
using BitValue = IntegerColumnValue<uint8_t>;
using TinyIntValue = IntegerColumnValue<int8_t>;
using SmallIntValue = IntegerColumnValue<int16_t>;
using IntegerValue = IntegerColumnValue<int32_t>;

extern template class IntegerColumnValue<uint8_t>;
extern template class IntegerColumnValue<int8_t>;
extern template class IntegerColumnValue<int16_t>;
extern template class IntegerColumnValue<int32_t>;

}  // namespace vordo
