// What the parameter conversion's family converters share: the SQL type's
// byte form, the value read from the application, and the steps that build
// the converted value. Internal to the conversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "types/bound_parameter.h"

namespace vordo {

// The byte forms a parameter can be sent in, one per group of SQL types.
enum class SqlForm : uint8_t {
    Bit,
    TinyInt,
    SmallInt,
    Integer,
    BigInt,
    Numeric,
    Real,
    Double,
    Date,
    Time,
    Timestamp,
    Char,
    Binary
};

constexpr uint32_t FormBit(SqlForm f) { return 1u << static_cast<unsigned>(f); }

struct SqlTarget {
    SqlForm form;
    // The server's native length that sizes the value; -1 for the
    // variable-length character and binary forms.
    int nativeIndex;
};

// False for an SQL type that has no byte form here.
bool FindSqlTarget(int sqlType, SqlTarget* target);

// How an application C type is read.
// WChar: UTF-16LE text, sent as the UTF-8 text the server stores.
enum class CFamily : uint8_t { Integer, Float, Double, Char, WChar, Binary, Date, Time, Timestamp, Default };

struct CTypeRow {
    SQLSMALLINT cType;
    CFamily family;
    uint8_t width;  // bytes of an integer C type
    bool isSigned;
    bool rawBit;  // SQL_C_BIT: its byte goes to a BIT column unchanged
};

const CTypeRow* FindCType(int cType);

class ParameterContext {
public:
    ParameterContext(BoundParameter& p, HandleObject& s, const uint16_t* nl) : param(p), stmt(s), nativeLengths(nl) {}

    // The native length that sizes the target's value.
    uint32_t NativeLength() const;

    // A converted value of n bytes taking the first n of the size bytes at
    // value (zeros past them), so a native length that differs from the
    // value's form never reads or writes past either.
    bool Bytes(size_t n, const void* value, size_t size);
    // The fixed-size target's value at its native length.
    bool Fixed(const void* value, size_t size) { return Bytes(NativeLength(), value, size); }
    // n characters and a NUL; the converted length counts the NUL.
    bool Text(const char* text, size_t n);
    bool Text(const char* text);

    BoundParameter& param;
    HandleObject& stmt;
    const uint16_t* nativeLengths;
    SqlTarget target{};
    // The value as the application gave it, and its length where the C type
    // is read by length (character, binary and default C types).
    const uint8_t* source = nullptr;
    size_t length = 0;
};

// Queues a conversion diagnostic on the statement and yields failure.
#define VORDO_PARAM_FAIL(cx, d) (VORDO_PUSH((cx).stmt, SQL_ERROR, (d)), false)

// Family converters: the value is at cx.source; cx.target is not refused.
bool ConvertFromInteger(ParameterContext& cx, const CTypeRow& c);
bool ConvertFromFloating(ParameterContext& cx, bool single);
// bigIntFailure: the diagnostic for a text BIGINT cannot take (null: the
// character C type's own pair).
bool ConvertFromChar(ParameterContext& cx, const Diag* bigIntFailure);
bool ConvertFromWChar(ParameterContext& cx);
bool ConvertFromBinary(ParameterContext& cx);
bool ConvertFromDate(ParameterContext& cx);
bool ConvertFromTime(ParameterContext& cx);
bool ConvertFromTimestamp(ParameterContext& cx);
// A date, time or timestamp text for the target of the same kind.
bool ConvertDateTimeText(ParameterContext& cx, const char* text, size_t n);

}  // namespace vordo
