/*
 * Writes one engine value in the byte form its result column asks for. EncodeResultValue empties
 * the output, handles NULL and hands the rest to the coder found by type code in a constant table.
 * Numeric coders first bring the value to an int64_t, a double or a packed decimal, check what the
 * target can hold, and append the finished form. The coders do their checking before they write,
 * so a refused value leaves the output empty and a record in error.
 */
#include "values/result_values.h"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "wire/little_endian.h"
#include "wire/bigint_form.h"
#include "wire/datetime_form.h"
#include "wire/packed_decimal.h"
#include "values/datetime_text.h"
#include "values/decimal_value.h"
#include "values/sql_type_codes.h"
#include "values/sql_type_table.h"

namespace vordad {

namespace {

// A fixed-size form is built on the stack and appended in one step.
template <size_t N>
void Append(std::string& out, const uint8_t (&bytes)[N]) {
    // N comes from the array's type, so the count appended cannot differ from the size of the form
    // the coder declared.
    out.append(reinterpret_cast<const char*>(bytes), N);
}

// Accepts a decimal integer that fills the whole string, and writes v just on success. "42" and
// "-7" pass; "42 ", "4.0" and "-" do not, since strtoll stops before the end.
bool ParseInteger(const std::string& s, int64_t& v) {
    // For an empty string strtoll would stop at the start, which is also the end, and the test
    // below would take it for a valid 0.
    if (s.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like one of this call.
    errno = 0;
    char* end = nullptr;
    long long x = strtoll(s.c_str(), &end, 10);
    // strtoll skips leading white space, so " 42" would reach the end and pass; the look at the
    // first character refuses it.
    if (errno || end != s.c_str() + s.size() || isspace(static_cast<unsigned char>(s[0])))
        return false;
    v = x;
    return true;
}

bool ToInteger(const Value& value, unsigned column, int64_t& v, ServerError& error) {
    switch (value.kind) {
    case Value::Kind::Integer: v = value.integer; return true;
    case Value::Kind::Real:
        // The bounds are -2^63 and 2^63. The lower one fits int64_t and is included, the upper one
        // does not and is excluded; casting a double outside them is undefined. 3.0 passes and 3.5
        // is refused.
        if (std::isfinite(value.real) && value.real == std::trunc(value.real) && value.real >= -9.2233720368547758e18 &&
            value.real < 9.2233720368547758e18) {
            v = static_cast<int64_t>(value.real);
            return true;
        }
        error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value %s of column %u is not a whole number in range",
                              RealText(value.real).c_str(), column);
        return false;
    case Value::Kind::Text:
        // Text must be a plain integer: "3.0" is refused although the real 3.0 is accepted.
        if (ParseInteger(value.bytes, v))
            return true;
        error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "value of column %u is not an integer", column);
        return false;
    default:
        error = VORDAD_ERRORF(States::kRestrictedDataType, 0,
                              "binary value of column %u cannot be converted to a number", column);
        return false;
    }
}

bool ToReal(const Value& value, unsigned column, double& v, ServerError& error) {
    switch (value.kind) {
    // Integers beyond 2^53 in size may round to the nearest double.
    case Value::Kind::Integer: v = static_cast<double>(value.integer); return true;
    case Value::Kind::Real: v = value.real; return true;
    case Value::Kind::Text: {
        errno = 0;
        char* end = nullptr;
        v = strtod(value.bytes.c_str(), &end);
        // The whole text must be a number, and errno refuses one outside the range of a double,
        // such as "1e999". v has been overwritten by then, so callers must drop it on failure.
        if (!value.bytes.empty() && !errno && end == value.bytes.c_str() + value.bytes.size())
            return true;
        error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "value of column %u is not numeric", column);
        return false;
    }
    default:
        error = VORDAD_ERRORF(States::kRestrictedDataType, 0,
                              "binary value of column %u cannot be converted to a number", column);
        return false;
    }
}

// Integers and reals are formatted; text and binary values give their bytes unchanged.
std::string AsText(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Integer: return IntegerText(value.integer);
    case Value::Kind::Real: return RealText(value.real);
    default: return value.bytes;
    }
}

// Both limits are included. Callers join it to ToInteger with ||, so it runs after a successful
// conversion and cannot replace that record. type just supplies the name in the message.
bool InRange(int64_t v, int64_t low, int64_t high, unsigned column, const ColumnType& type, ServerError& error) {
    if (v >= low && v <= high)
        return true;
    error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value %" PRId64 " of column %u is out of range for %s", v,
                          column, SqlTypeName(type.sqlType));
    return false;
}

// One coder per SQL type: the value in the column's form, or false with
// the record.
using ResultCoder = bool (*)(const ColumnType& type, const Value& value, unsigned column, std::string& out,
                             ServerError& error);

bool EncodeBit(const ColumnType&, const Value& value, unsigned column, std::string& out, ServerError& error) {
    int64_t i = 0;
    if (!ToInteger(value, column, i, error))
        return false;
    // Every nonzero integer becomes 1, so 5 and -1 are both sent as 1.
    out += static_cast<char>(i != 0);
    return true;
}

bool EncodeTinyInt(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    int64_t i = 0;
    // The column is signed: -1 is sent as the byte 0xFF, and 200 is refused rather than wrapped to
    // -56.
    if (!ToInteger(value, column, i, error) || !InRange(i, -128, 127, column, type, error))
        return false;
    out += static_cast<char>(static_cast<int8_t>(i));
    return true;
}

bool EncodeSmallInt(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    int64_t i = 0;
    if (!ToInteger(value, column, i, error) || !InRange(i, INT16_MIN, INT16_MAX, column, type, error))
        return false;
    uint8_t b[2];
    // The cast to unsigned keeps the two's complement bits, so -2 is stored as 0xFFFE.
    // EncodeInteger does the same with 32 bits.
    vordo::StoreU16(b, static_cast<uint16_t>(i));
    Append(out, b);
    return true;
}

bool EncodeInteger(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    int64_t i = 0;
    if (!ToInteger(value, column, i, error) || !InRange(i, INT32_MIN, INT32_MAX, column, type, error))
        return false;
    uint8_t b[4];
    vordo::StoreU32(b, static_cast<uint32_t>(i));
    Append(out, b);
    return true;
}

bool EncodeBigInt(const ColumnType&, const Value& value, unsigned column, std::string& out, ServerError& error) {
    int64_t i = 0;
    if (!ToInteger(value, column, i, error))
        return false;
    // No range check is needed, as ToInteger already limits the value to the 64 bits of the
    // column.
    vordo::BigIntForm form;
    form.FromInt64(i);
    uint8_t b[vordo::BigIntForm::kSize];
    form.Encode(b);
    Append(out, b);
    return true;
}

bool EncodeReal(const ColumnType&, const Value& value, unsigned column, std::string& out, ServerError& error) {
    double d = 0;
    if (!ToReal(value, column, d, error))
        return false;
    // Casting a finite double beyond float's range is undefined, so 1e39 is refused here.
    // Infinities and NaN have float counterparts and pass through.
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
        error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value %s of column %u is out of range for REAL",
                              RealText(d).c_str(), column);
        return false;
    }
    uint8_t b[4];
    vordo::StoreF32(b, static_cast<float>(d));
    Append(out, b);
    return true;
}

bool EncodeDouble(const ColumnType&, const Value& value, unsigned column, std::string& out, ServerError& error) {
    double d = 0;
    if (!ToReal(value, column, d, error))
        return false;
    uint8_t b[8];
    vordo::StoreF64(b, d);
    Append(out, b);
    return true;
}

bool EncodeDecimal(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    vordo::PackedDecimal pd;
    // DecimalFromValue fills in the record itself. The column's scale is the number of fraction
    // digits to keep at least, where the digits allow it.
    if (!DecimalFromValue(value, type.scale, pd, error, column))
        return false;
    uint8_t b[vordo::PackedDecimal::kResultSize];
    pd.EncodeResult(b);
    Append(out, b);
    return true;
}

template <DateTimeKind kKind>
bool EncodeDateTime(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    DateTimeParts p;
    // Dates and times are taken from text alone; a number is refused with the same record as text
    // that does not parse. The kind is tested first, so bytes is parsed just for a text value.
    if (value.kind != Value::Kind::Text || !ParseDateTime(value.bytes, kKind, p)) {
        error = VORDAD_ERRORF(States::kDatetimeOverflow, 0, "value of column %u is not a valid %s", column,
                              SqlTypeName(type.sqlType));
        return false;
    }
    // The kind is a template argument, which makes the size of the form a constant the array can
    // use.
    uint8_t b[vordo::DateTimeForm::SizeOf(kKind)];
    p.Encode(kKind, b);
    Append(out, b);
    return true;
}

// Text and binary bytes are appended directly, without a temporary copy. The other branch assigns
// to out instead of appending, which relies on the caller having emptied it. The integer 42 is
// sent as "42" and a terminator, three bytes.
bool EncodeText(const ColumnType&, const Value& value, unsigned, std::string& out, ServerError&) {
    if (value.kind == Value::Kind::Text || value.kind == Value::Kind::Blob)
        out.append(value.bytes);
    else
        out = AsText(value);
    out += '\0';
    return true;
}

// Returns either the value's own bytes, which spares copying a large one, or the caller's text
// after filling it. Both must outlive the reference, so callers declare text before they call.
const std::string& BytesOf(const Value& value, std::string& text) {
    if (value.kind == Value::Kind::Blob || value.kind == Value::Kind::Text)
        return value.bytes;
    text = AsText(value);
    return text;
}

// Fixed length: shorter values are padded with zero bytes; a longer one
// would be cut, so it is refused instead.
bool EncodeBinary(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    std::string text;
    const std::string& b = BytesOf(value, text);
    // This check also keeps the subtraction below from wrapping around. With a length of 4, a
    // 2-byte value gets two zero bytes after it.
    if (b.size() > type.length) {
        error = VORDAD_ERRORF(States::kStringTruncated, 0, "value of column %u is longer than its %u bytes", column,
                              type.length);
        return false;
    }
    out += b;
    out.append(type.length - b.size(), '\0');
    return true;
}

bool EncodeVarBinary(const ColumnType&, const Value& value, unsigned column, std::string& out, ServerError& error) {
    std::string text;
    const std::string& b = BytesOf(value, text);
    // The size goes in front as a single byte, which can count to 255. An empty value is sent as
    // one zero byte.
    if (b.size() > 255) {
        error = VORDAD_ERRORF(States::kStringTruncated, 0, "value of column %u is longer than 255 bytes", column);
        return false;
    }
    out += static_cast<char>(b.size());
    out += b;
    return true;
}

bool EncodeLongVarBinary(const ColumnType&, const Value& value, unsigned column, std::string& out, ServerError& error) {
    std::string text;
    const std::string& b = BytesOf(value, text);
    // The size takes four bytes in front, and the limit leaves room for them, so prefix and data
    // together still fit a 32-bit count.
    if (b.size() > 0xffffffffu - 4) {
        error = VORDAD_ERRORF(States::kStringTruncated, 0, "value of column %u is too long", column);
        return false;
    }
    uint8_t n[4];
    vordo::StoreU32(n, static_cast<uint32_t>(b.size()));
    Append(out, n);
    out += b;
    return true;
}

// The text types share one coder, while the three binary types differ in layout: padded to the
// column's length, a one-byte size, or a four-byte size.
constexpr SqlTypeEntry<ResultCoder> kResultCoderList[] = {
    {kSqlBit, EncodeBit},
    {kSqlTinyInt, EncodeTinyInt},
    {kSqlSmallInt, EncodeSmallInt},
    {kSqlInteger, EncodeInteger},
    {kSqlBigInt, EncodeBigInt},
    {kSqlReal, EncodeReal},
    {kSqlFloat, EncodeDouble},
    {kSqlDouble, EncodeDouble},
    {kSqlNumeric, EncodeDecimal},
    {kSqlDecimal, EncodeDecimal},
    {kSqlDate, EncodeDateTime<DateTimeKind::Date>},
    {kSqlTime, EncodeDateTime<DateTimeKind::Time>},
    {kSqlTimestamp, EncodeDateTime<DateTimeKind::Timestamp>},
    {kSqlChar, EncodeText},
    {kSqlVarChar, EncodeText},
    {kSqlLongVarChar, EncodeText},
    {kSqlBinary, EncodeBinary},
    {kSqlVarBinary, EncodeVarBinary},
    {kSqlLongVarBinary, EncodeLongVarBinary},
};

constexpr SqlTypeTable<ResultCoder> kResultCoders(kResultCoderList);

}  // namespace

bool EncodeResultValue(const ColumnType& type, const Value& value, unsigned column, std::string& out, bool& isNull,
                       ServerError& error) {
    // The coders append, so what the previous value left in out must go first. Clearing a string
    // usually keeps its storage for the next value.
    out.clear();
    isNull = value.IsNull();
    // NULL is settled before the type is looked up, so it succeeds for an unknown type too, and
    // the coders do not have to expect it.
    if (isNull)
        return true;
    if (ResultCoder encode = kResultCoders.Find(type.sqlType))
        return encode(type, value, column, out, error);
    error = VORDAD_ERRORF(States::kGeneralError, 0, "column %u has the unknown SQL type %d", column, type.sqlType);
    return false;
}

}  // namespace vordad
