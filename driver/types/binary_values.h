// The binary columns: BINARY (the column length), VARBINARY (a one-byte
// length prefix) and LONGVARBINARY (a four-byte length prefix).
#pragma once

#include "types/held_buffer.h"
#include "types/typed_value.h"

namespace vordo {

class BinarySourceValue : public TypedValue {
public:
    int ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    uint32_t DisplaySize() const override;

    // The held bytes and their count: length bytes, none before a load.
    const uint8_t* Bytes() const { return bytes.Data(); }
    size_t BytesSize() const { return bytes.Data() ? length : 0; }

protected:
    // The raw bytes and a NUL, delivered whole or refused.
    int StoreWholeBytes(void* buffer, SQLLEN bufferLength, SQLLEN* length) const;
    // Takes n bytes of which the data holds available (the rest reads 0).
    bool Take(const uint8_t* data, size_t available, size_t n);

    HeldBuffer bytes;
};

class BinaryValue final : public BinarySourceValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    bool Load(const uint8_t* data, uint32_t count) override;
};

class VarBinaryValue final : public BinarySourceValue {
public:
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    bool Load(const uint8_t* data, uint32_t count) override;
};

class LongVarBinaryValue final : public BinarySourceValue {
public:
    // Cut to the buffer rather than refused.
    int ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const override;
    bool Load(const uint8_t* data, uint32_t count) override;
};

}  // namespace vordo
