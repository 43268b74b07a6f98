// The columns whose numeric conversions go through a double: REAL, FLOAT
// (and DOUBLE) and NUMERIC (and DECIMAL).
#pragma once

#include "wire/packed_decimal.h"
#include "types/typed_value.h"

namespace vordo {

class FloatingSourceValue : public TypedValue {
public:
    int ToBit(void* buffer, SQLLEN* length) const override;
    int ToTinyInt(void* buffer, SQLLEN* length) const override;
    int ToUTinyInt(void* buffer, SQLLEN* length) const override;
    int ToShort(void* buffer, SQLLEN* length) const override;
    int ToUShort(void* buffer, SQLLEN* length) const override;
    int ToLong(void* buffer, SQLLEN* length) const override;
    int ToULong(void* buffer, SQLLEN* length) const override;
    int ToSBigInt(void* buffer, SQLLEN* length) const override;
    int ToUBigInt(void* buffer, SQLLEN* length) const override;
    // The nearest single, CONV_TRUNCATED when it differs from the value.
    int ToFloat(void* buffer, SQLLEN* length) const override;
    int ToDouble(void* buffer, SQLLEN* length) const override;

protected:
    virtual double Value() const = 0;
    // FormatDouble of the value, cut when the digits before the point fit.
    int StoreFormatted(void* buffer, SQLLEN bufferLength, SQLLEN* length) const;
};

class RealValue final : public FloatingSourceValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToFloat(void* buffer, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    uint32_t DisplaySize() const override { return 13; }
    bool Load(const uint8_t* data, uint32_t count) override;

    float value = 0;

protected:
    double Value() const override { return value; }
};

class FloatValue final : public FloatingSourceValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    uint32_t DisplaySize() const override { return 22; }
    bool Load(const uint8_t* data, uint32_t count) override;

    double value = 0;

protected:
    double Value() const override { return value; }
};

class NumericValue final : public FloatingSourceValue {
public:
    // The exact decimal text of the held digits.
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    uint32_t DisplaySize() const override { return description.precision + 2; }
    bool Load(const uint8_t* data, uint32_t count) override;

    // Exact from the held digits, past the 53 bits of a double.
    int ToSBigInt(void* buffer, SQLLEN* length) const override;
    int ToUBigInt(void* buffer, SQLLEN* length) const override;

    PackedDecimal value;

protected:
    double Value() const override { return value.ToDouble(); }

private:
    int StoreExact(ConversionTarget target, void* buffer, SQLLEN* length) const;
};

}  // namespace vordo
