// The character columns: CHAR (padded with NUL to the column length, never
// cut to it), VARCHAR and LONGVARCHAR (the loaded length).
#pragma once

#include "types/held_buffer.h"
#include "types/typed_value.h"

namespace vordo {

class TextSourceValue : public TypedValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    int ToBit(void* buffer, SQLLEN* length) const override;
    int ToTinyInt(void* buffer, SQLLEN* length) const override;
    int ToUTinyInt(void* buffer, SQLLEN* length) const override;
    int ToShort(void* buffer, SQLLEN* length) const override;
    int ToUShort(void* buffer, SQLLEN* length) const override;
    int ToLong(void* buffer, SQLLEN* length) const override;
    int ToULong(void* buffer, SQLLEN* length) const override;
    int ToSBigInt(void* buffer, SQLLEN* length) const override;
    int ToUBigInt(void* buffer, SQLLEN* length) const override;
    int ToFloat(void* buffer, SQLLEN* length) const override;
    int ToDouble(void* buffer, SQLLEN* length) const override;
    int ToDate(void* buffer, SQLLEN* length) const override;
    int ToTime(void* buffer, SQLLEN* length) const override;
    int ToTimestamp(void* buffer, SQLLEN* length) const override;
    uint32_t DisplaySize() const override { return description.length; }

    // The held text and its size: length characters, none before a load.
    const char* Text() const { return text.Data() ? reinterpret_cast<const char*>(text.Data()) : ""; }
    size_t TextSize() const { return text.Data() ? length : 0; }

protected:
    int StoreNumber(ConversionTarget target, void* buffer, SQLLEN* length) const;

    HeldBuffer text;  // TextSize() characters and a NUL
};

class CharValue final : public TextSourceValue {
public:
    bool Load(const uint8_t* data, uint32_t count) override;
};

// VARCHAR and LONGVARCHAR hold the same way.
class VariableTextValue : public TextSourceValue {
public:
    bool Load(const uint8_t* data, uint32_t count) override;
};

class VarCharValue final : public VariableTextValue {};
class LongVarCharValue final : public VariableTextValue {};

}  // namespace vordo
