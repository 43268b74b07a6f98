// The BIGINT column, held in its BigIntForm words.
#pragma once

#include "wire/bigint_form.h"
#include "types/typed_value.h"

namespace vordo {

// Keeps one BIGINT column value in word form and answers each conversion request from it. Load
// replaces the words for a new element, and the const conversions that follow read them without
// changing them, so one loaded value can be delivered in several C types. The narrow integer
// conversions all pass through StoreWords.
class BigIntValue final : public TypedValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBit(void* buffer, SQLLEN* length) const override;
    int ToTinyInt(void* buffer, SQLLEN* length) const override;
    int ToUTinyInt(void* buffer, SQLLEN* length) const override;
    int ToShort(void* buffer, SQLLEN* length) const override;
    int ToUShort(void* buffer, SQLLEN* length) const override;
    int ToLong(void* buffer, SQLLEN* length) const override;
    int ToULong(void* buffer, SQLLEN* length) const override;
    int ToFloat(void* buffer, SQLLEN* length) const override;
    int ToDouble(void* buffer, SQLLEN* length) const override;
    int ToSBigInt(void* buffer, SQLLEN* length) const override;
    int ToUBigInt(void* buffer, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    // Nineteen digits and a sign, as in -9223372036854775808.
    uint32_t DisplaySize() const override { return 20; }
    bool Load(const uint8_t* data, uint32_t count) override;

    BigIntForm value;

private:
    // The word rule: tested on the words, never through floating point.
    int StoreWords(ConversionTarget target, void* buffer, SQLLEN* length) const;
};

}  // namespace vordo
