// Builders of wire bytes and loaded typed values for the conversion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "wire/bigint_form.h"
#include "wire/packed_decimal.h"
#include "types/typed_value.h"

namespace vtypes {

using Bytes = std::vector<uint8_t>;

// Takes the low n bytes of v, lowest first: LE(0x0201, 2) gives 01 02. n must not exceed 8, since
// a shift by 64 bits is undefined.
inline Bytes LE(uint64_t v, int n) {
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// Joins two byte strings; the left one is taken by value, so the caller's stays as it was. Bytes
// is a std type, so code outside this namespace finds the operator only through a using directive.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The cast to unsigned keeps the two's complement bits: I16(-2) gives FE FF.
inline Bytes I8(int v) { return LE(uint8_t(v), 1); }
inline Bytes I16(int v) { return LE(uint16_t(v), 2); }
inline Bytes I32(int32_t v) { return LE(uint32_t(v), 4); }
inline Bytes F32(float v) {
    uint32_t bits;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &v, 4);
    return LE(bits, 4);
}
inline Bytes F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return LE(bits, 8);
}
// The result form of a BIGINT, as a server sends it.
inline Bytes Big(int64_t v) {
    vordo::BigIntForm form;
    // FromInt64 leaves word 0 unmarked for small negatives, unlike FromLong.
    form.FromInt64(v);
    Bytes b(vordo::BigIntForm::kSize);
    form.Encode(b.data());
    return b;
}
inline Bytes Num(const char* text) {
    vordo::PackedDecimal p;
    // Text that does not parse gives no bytes and reports nothing itself.
    if (!p.Parse(text, nullptr))
        return {};
    Bytes b(vordo::PackedDecimal::kResultSize);
    p.EncodeResult(b.data());
    return b;
}
// A text and its NUL.
inline Bytes Str(const char* text) { return Bytes(text, text + std::strlen(text) + 1); }
// Six bytes: Date(2024, 2, 29) gives E8 07 02 00 1D 00.
inline Bytes Date(int y, int m, int d) { return I16(y) + I16(m) + I16(d); }
inline Bytes Time(int h, int m, int s) { return I16(h) + I16(m) + I16(s); }
inline Bytes Stamp(int y, int mo, int d, int h, int mi, int s, uint32_t f) {
    // 6 + 6 + 4 bytes, the 16 of a TIMESTAMP column.
    return Date(y, mo, d) + Time(h, mi, s) + LE(f, 4);
}

// The bytes of a C value as the application's buffer holds it.
template <class T>
Bytes Raw(const T& v) {
    // Host byte order, with any padding included; T must be trivially copyable.
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}
// Unlike Str, keeps NULs inside the text.
inline Bytes Txt(const std::string& text) { return Bytes(text.begin(), text.end()) + Bytes{0}; }

struct Column {
    int32_t sqlType;
    uint32_t length = 0;
    uint32_t precision = 0;
};

// Null when the type has no class or memory runs out.
inline std::unique_ptr<vordo::TypedValue> Make(const Column& column) {
    vordo::ColumnDescription d;
    vordo::String empty;
    d.Set(empty, column.length, 1, empty, column.precision, 0, empty, column.sqlType, false);
    return std::unique_ptr<vordo::TypedValue>(vordo::CreateTypedValue(d));
}

inline std::unique_ptr<vordo::TypedValue> Loaded(const Column& column, const Bytes& data) {
    auto value = Make(column);
    // A refused Load also ends in null, so callers check one thing for both failures.
    if (value && !value->Load(data.data(), uint32_t(data.size())))
        value.reset();
    return value;
}

}  // namespace vtypes
