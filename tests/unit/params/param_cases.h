// Building blocks of the parameter tests: application values, expected wire
// bytes and a converter run against a statement's diagnostics queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "core/error_data.h"
#include "types/bound_parameter.h"
#include "types/parameter_conversion.h"
#include "wire/packed_decimal.h"

namespace ptest {

using Bytes = std::vector<uint8_t>;

// Lengths of the usual server: BIGINT 10, BIT 1, DATE 6, DECIMAL 12, DOUBLE 8,
// FLOAT 8, INTEGER 4, NUMERIC 12, REAL 4, SMALLINT 2, TIME 6, TIMESTAMP 16,
// TINYINT 1.
inline const uint16_t kNativeLengths[vordo::NL_COUNT] = {10, 1, 6, 12, 8, 8, 4, 12, 4, 2, 6, 16, 1};

// The application's buffer holding v as the C type holds it.
template <class T>
Bytes Host(T v) {
    Bytes b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

inline Bytes Text(const char* s) { return Bytes(s, s + strlen(s) + 1); }
inline Bytes Raw(std::initializer_list<int> bytes) {
    Bytes b;
    for (int x : bytes)
        b.push_back(static_cast<uint8_t>(x));
    return b;
}
// Expected text form: the characters and their NUL.
inline Bytes TextNul(const char* s) { return Text(s); }

struct Outcome {
    bool ok = false;
    bool isNull = false;
    Bytes bytes;
    std::string state;
    int32_t native = 0;
    std::string text;
    uint32_t records = 0;
};

// Converts one record and collects what it left.
inline Outcome ConvertRecord(vordo::BoundParameter& p, const uint16_t* native = kNativeLengths) {
    vordo::HandleObject stmt;
    Outcome o;
    o.ok = vordo::ConvertParameter(p, stmt, native);
    o.isNull = p.convertedNull;
    if (p.convertedValue)
        o.bytes.assign(p.convertedValue, p.convertedValue + p.convertedLength);
    else
        EXPECT_EQ(p.convertedLength, 0u) << "a length without a value";
    o.records = stmt.errors.Count();
    if (vordo::ErrorData* e = stmt.errors.First()) {
        o.state = e->state.Text();
        o.native = e->codes;
        o.text = e->text.Text();
    }
    return o;
}

// Converts value (held in a buffer of exactly its size, so that a read past
// it shows under the address sanitizer) bound as cType for sqlType.
inline Outcome Convert(SQLSMALLINT cType, SQLSMALLINT sqlType, const Bytes& value, SQLLEN indicator,
                       const uint16_t* native = kNativeLengths) {
    std::vector<uint8_t> buffer(value);
    SQLLEN ind = indicator;
    vordo::BoundParameter p(cType, &ind, buffer.empty() ? nullptr : buffer.data(), 1, 0, SQL_PARAM_INPUT, 0, sqlType,
                            static_cast<SQLLEN>(buffer.size()));
    return ConvertRecord(p, native);
}

// The same with the column size and decimal digits of SQLBindParameter.
inline Outcome ConvertDeclared(SQLSMALLINT cType, SQLSMALLINT sqlType, const Bytes& value, SQLULEN precision,
                               SQLSMALLINT scale) {
    std::vector<uint8_t> buffer(value);
    SQLLEN ind = static_cast<SQLLEN>(buffer.size());
    vordo::BoundParameter p(cType, &ind, buffer.data(), 1, precision, SQL_PARAM_INPUT, scale, sqlType,
                            static_cast<SQLLEN>(buffer.size()));
    return ConvertRecord(p);
}

// The parameter form of a decimal text, as the form reads it (without the
// 0 before a point, which its seventeen characters would count).
inline Bytes Decimal(std::string text) {
    size_t zero = text[0] == '-' ? 1 : 0;
    if (text.compare(zero, 2, "0.") == 0)
        text.erase(zero, 1);
    vordo::PackedDecimal form;
    EXPECT_TRUE(form.Parse(text.c_str(), nullptr)) << text;
    Bytes b(vordo::PackedDecimal::kParameterSize);
    form.EncodeParameter(b.data());
    return b;
}

inline void ExpectBytes(const Outcome& o, const Bytes& expected) {
    EXPECT_TRUE(o.ok) << o.state << " " << o.text;
    EXPECT_FALSE(o.isNull);
    EXPECT_EQ(o.records, 0u);
    EXPECT_EQ(o.bytes, expected);
}

inline void ExpectDiag(const Outcome& o, const vordo::Diag& d) {
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.records, 1u);
    EXPECT_EQ(o.state, d.state);
    EXPECT_EQ(o.native, d.native);
    EXPECT_EQ(o.text, d.text);
    EXPECT_TRUE(o.isNull) << "a failed conversion must leave nothing to send";
    EXPECT_TRUE(o.bytes.empty());
}

// One row of a conversion table: the value and what must come out, either
// bytes or a diagnostic.
struct Case {
    const char* name;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    Bytes value;
    SQLLEN indicator;
    Bytes expected;
    const vordo::Diag* diag;
};

inline void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    Outcome o = Convert(c.cType, c.sqlType, c.value, c.indicator);
    if (c.diag)
        ExpectDiag(o, *c.diag);
    else
        ExpectBytes(o, c.expected);
}

inline std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

}  // namespace ptest

namespace ptest {

inline Bytes Le(uint64_t v, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}
inline Bytes LeDouble(double d) {
    uint64_t bits;
    memcpy(&bits, &d, 8);
    return Le(bits, 8);
}
inline Bytes LeSingle(float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    return Le(bits, 4);
}

// BIGINT form: magnitude words most significant first, then the sign word.
inline Bytes BigInt(uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3, uint16_t sign) {
    Bytes b;
    for (uint16_t w : {w0, w1, w2, w3, sign}) {
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    }
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

}  // namespace ptest
