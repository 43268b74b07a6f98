#include "values/result_values.h"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "values/datetime_text.h"
#include "values/decimal_value.h"
#include "values/sql_type_codes.h"
#include "types/bigint_form.h"
#include "types/packed_decimal.h"

namespace vordad {

namespace {

// A fixed-size form is built on the stack and appended in one step.
class ShortForm {
public:
    void U16(uint16_t v) {
        b_[n_++] = static_cast<char>(v & 0xff);
        b_[n_++] = static_cast<char>(v >> 8);
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b_[n_++] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
    template <class T>
    void Raw(T v) {
        // IEEE values travel little-endian like every number; this host is too.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wire forms are little-endian");
        memcpy(b_ + n_, &v, sizeof v);
        n_ += sizeof v;
    }
    void AppendTo(std::string& out) const { out.append(b_, n_); }

private:
    char b_[16];  // the longest is a timestamp's
    size_t n_ = 0;
};

void PutU16(std::string& out, uint16_t v) {
    ShortForm f;
    f.U16(v);
    f.AppendTo(out);
}

void PutU32(std::string& out, uint32_t v) {
    ShortForm f;
    f.U32(v);
    f.AppendTo(out);
}

template <class T>
void PutRaw(std::string& out, T v) {
    ShortForm f;
    f.Raw(v);
    f.AppendTo(out);
}

bool ParseInteger(const std::string& s, int64_t& v) {
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long x = strtoll(s.c_str(), &end, 10);
    if (errno || end != s.c_str() + s.size() || isspace(static_cast<unsigned char>(s[0])))
        return false;
    v = x;
    return true;
}

bool ToInteger(const Value& value, unsigned column, int64_t& v, ServerError& error) {
    switch (value.kind) {
    case Value::Kind::Integer:
        v = value.integer;
        return true;
    case Value::Kind::Real:
        if (std::isfinite(value.real) && value.real == std::trunc(value.real) && value.real >= -9.2233720368547758e18 &&
            value.real < 9.2233720368547758e18) {
            v = static_cast<int64_t>(value.real);
            return true;
        }
        error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value %s of column %u is not a whole number in range",
                              RealText(value.real).c_str(), column);
        return false;
    case Value::Kind::Text:
        if (ParseInteger(value.bytes, v))
            return true;
        error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "value of column %u is not an integer", column);
        return false;
    default:
        error = VORDAD_ERRORF(States::kRestrictedDataType, 0, "binary value of column %u cannot be converted to a number", column);
        return false;
    }
}

bool ToReal(const Value& value, unsigned column, double& v, ServerError& error) {
    switch (value.kind) {
    case Value::Kind::Integer:
        v = static_cast<double>(value.integer);
        return true;
    case Value::Kind::Real:
        v = value.real;
        return true;
    case Value::Kind::Text: {
        errno = 0;
        char* end = nullptr;
        v = strtod(value.bytes.c_str(), &end);
        if (!value.bytes.empty() && !errno && end == value.bytes.c_str() + value.bytes.size())
            return true;
        error = VORDAD_ERRORF(States::kErrorInAssignment, 0, "value of column %u is not numeric", column);
        return false;
    }
    default:
        error = VORDAD_ERRORF(States::kRestrictedDataType, 0, "binary value of column %u cannot be converted to a number", column);
        return false;
    }
}

std::string AsText(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Integer:
        return IntegerText(value.integer);
    case Value::Kind::Real:
        return RealText(value.real);
    default:
        return value.bytes;
    }
}

bool InRange(int64_t v, int64_t low, int64_t high, unsigned column, const ColumnType& type, ServerError& error) {
    if (v >= low && v <= high)
        return true;
    error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value %" PRId64 " of column %u is out of range for %s", v, column,
                          SqlTypeName(type.sqlType));
    return false;
}

bool EncodeDateTime(const ColumnType& type, const Value& value, unsigned column, std::string& out,
                    ServerError& error) {
    DateTimeKind kind = type.sqlType == kSqlDate   ? DateTimeKind::Date
                        : type.sqlType == kSqlTime ? DateTimeKind::Time
                                                   : DateTimeKind::Timestamp;
    DateTimeParts p;
    if (value.kind != Value::Kind::Text || !ParseDateTime(value.bytes, kind, p)) {
        error = VORDAD_ERRORF(States::kDatetimeOverflow, 0, "value of column %u is not a valid %s", column, SqlTypeName(type.sqlType));
        return false;
    }
    ShortForm f;
    if (kind != DateTimeKind::Time) {
        f.U16(static_cast<uint16_t>(p.year));
        f.U16(p.month);
        f.U16(p.day);
    }
    if (kind != DateTimeKind::Date) {
        f.U16(p.hour);
        f.U16(p.minute);
        f.U16(p.second);
    }
    if (kind == DateTimeKind::Timestamp)
        f.U32(p.fraction);
    f.AppendTo(out);
    return true;
}

bool EncodeBinary(const ColumnType& type, const Value& value, unsigned column, std::string& out, ServerError& error) {
    const std::string& b = value.kind == Value::Kind::Blob || value.kind == Value::Kind::Text ? value.bytes
                                                                                               : AsText(value);
    switch (type.sqlType) {
    case kSqlBinary:
        // Fixed length: shorter values are padded with zero bytes; a longer
        // one would be cut, so it is refused instead.
        if (b.size() > type.length) {
            error = VORDAD_ERRORF(States::kStringTruncated, 0, "value of column %u is longer than its %u bytes", column, type.length);
            return false;
        }
        out += b;
        out.append(type.length - b.size(), '\0');
        return true;
    case kSqlVarBinary:
        if (b.size() > 255) {
            error = VORDAD_ERRORF(States::kStringTruncated, 0, "value of column %u is longer than 255 bytes", column);
            return false;
        }
        out += static_cast<char>(b.size());
        out += b;
        return true;
    default:
        if (b.size() > 0xffffffffu - 4) {
            error = VORDAD_ERRORF(States::kStringTruncated, 0, "value of column %u is too long", column);
            return false;
        }
        PutU32(out, static_cast<uint32_t>(b.size()));
        out += b;
        return true;
    }
}

}  // namespace

bool EncodeResultValue(const ColumnType& type, const Value& value, unsigned column, std::string& out, bool& isNull,
                       ServerError& error) {
    out.clear();
    isNull = value.IsNull();
    if (isNull)
        return true;
    int64_t i = 0;
    double d = 0;
    switch (type.sqlType) {
    case kSqlBit:
        if (!ToInteger(value, column, i, error))
            return false;
        out += static_cast<char>(i != 0);
        return true;
    case kSqlTinyInt:
        if (!ToInteger(value, column, i, error) || !InRange(i, -128, 127, column, type, error))
            return false;
        out += static_cast<char>(static_cast<int8_t>(i));
        return true;
    case kSqlSmallInt:
        if (!ToInteger(value, column, i, error) || !InRange(i, INT16_MIN, INT16_MAX, column, type, error))
            return false;
        PutU16(out, static_cast<uint16_t>(i));
        return true;
    case kSqlInteger:
        if (!ToInteger(value, column, i, error) || !InRange(i, INT32_MIN, INT32_MAX, column, type, error))
            return false;
        PutU32(out, static_cast<uint32_t>(i));
        return true;
    case kSqlBigInt: {
        if (!ToInteger(value, column, i, error))
            return false;
        // The result form holds the plain magnitude and the sign word.
        uint64_t m = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
        vordo::BigIntForm form;
        for (int w = 0; w < 4; ++w)
            form.words[w] = static_cast<uint16_t>(m >> (48 - 16 * w));
        form.sign = i < 0 ? 1 : 0;
        uint8_t b[vordo::BigIntForm::kSize];
        form.Encode(b);
        out.append(reinterpret_cast<const char*>(b), sizeof b);
        return true;
    }
    case kSqlReal:
        if (!ToReal(value, column, d, error))
            return false;
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
            error = VORDAD_ERRORF(States::kNumericOutOfRange, 0, "value %s of column %u is out of range for REAL", RealText(d).c_str(),
                                  column);
            return false;
        }
        PutRaw(out, static_cast<float>(d));
        return true;
    case kSqlFloat:
    case kSqlDouble:
        if (!ToReal(value, column, d, error))
            return false;
        PutRaw(out, d);
        return true;
    case kSqlNumeric:
    case kSqlDecimal: {
        vordo::PackedDecimal pd;
        if (!DecimalFromValue(value, type.scale, pd, error, column))
            return false;
        uint8_t b[vordo::PackedDecimal::kResultSize];
        pd.EncodeResult(b);
        out.append(reinterpret_cast<const char*>(b), sizeof b);
        return true;
    }
    case kSqlDate:
    case kSqlTime:
    case kSqlTimestamp:
        return EncodeDateTime(type, value, column, out, error);
    case kSqlChar:
    case kSqlVarChar:
    case kSqlLongVarChar:
        if (value.kind == Value::Kind::Text || value.kind == Value::Kind::Blob)
            out.append(value.bytes);
        else
            out = AsText(value);
        out += '\0';
        return true;
    case kSqlBinary:
    case kSqlVarBinary:
    case kSqlLongVarBinary:
        return EncodeBinary(type, value, column, out, error);
    }
    error = VORDAD_ERRORF(States::kGeneralError, 0, "column %u has the unknown SQL type %d", column, type.sqlType);
    return false;
}

}  // namespace vordad
