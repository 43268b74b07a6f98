#include "types/binary_values.h"

#include <cstring>

#include "wire/little_endian.h"
#include "types/value_store.h"

namespace vordo {

int BinarySourceValue::ToBinary(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreCutBytes(Bytes(), BytesSize(), buffer, bufferLength, length, false);
}

uint32_t BinarySourceValue::DisplaySize() const {
    // Doubled in 64 bits, because a length of 0x80000000 would wrap to 0 in 32 bits; the result is
    // capped instead.
    uint64_t size = uint64_t(description.length) * 2;
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

int BinarySourceValue::StoreWholeBytes(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreWholeText(reinterpret_cast<const char*>(Bytes()), BytesSize(), buffer, bufferLength, length, true);
}

bool BinarySourceValue::Take(const uint8_t* data, size_t available, size_t n) {
    if (!bytes.Reserve(n))
        return false;
    // Never reads past the data: with 3 bytes available and n = 5, three are copied and two are
    // set to 0.
    size_t copy = available < n ? available : n;
    if (copy > 0)
        std::memcpy(bytes.Data(), data, copy);
    if (n > copy)
        std::memset(bytes.Data() + copy, 0, n - copy);
    return true;
}

int BinaryValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreWholeBytes(buffer, bufferLength, length);
}

bool BinaryValue::Load(const uint8_t* data, uint32_t count) {
    // Always the column length; a short element is completed with 0.
    length = PaddedLength(length);
    return Take(data, count, length);
}

int VarBinaryValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreWholeBytes(buffer, bufferLength, length);
}

bool VarBinaryValue::Load(const uint8_t* data, uint32_t count) {
    // A prefix that claims more than the element carries gets what is there.
    size_t n = count > 0 ? data[0] : 0;
    // The prefix byte itself is not payload: count 4 with a prefix of 10 leaves 3 bytes, so n
    // becomes 3.
    size_t available = count > 0 ? count - 1 : 0;
    if (n > available)
        n = available;
    length = uint32_t(n);
    if (Take(data + (count > 0 ? 1 : 0), available, n))
        return true;
    // Without a buffer for the new value, no bytes may be reported as held.
    length = 0;
    return false;
}

int LongVarBinaryValue::ToChar(void* buffer, SQLLEN bufferLength, SQLLEN* length) const {
    return StoreCutBytes(Bytes(), BytesSize(), buffer, bufferLength, length, true);
}

bool LongVarBinaryValue::Load(const uint8_t* data, uint32_t count) {
    // An element too short for the four-byte prefix is loaded as an empty value, and the prefix is
    // not read.
    size_t n = count >= 4 ? LoadU32(data) : 0;
    size_t available = count >= 4 ? count - 4 : 0;
    if (n > available)
        n = available;
    length = uint32_t(n);
    if (Take(data + (count >= 4 ? 4 : 0), available, n))
        return true;
    length = 0;
    return false;
}

}  // namespace vordo
