#include "backends/postgres/pg_types.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "values/sql_type_codes.h"

namespace vordad {

namespace {

constexpr int kVarHeader = 4;  // typmods of sized types count a length word
constexpr uint32_t kNameLength = 128;
constexpr int kDefaultFraction = 6;  // PostgreSQL keeps microseconds
// money is a count of cents in 64 bits: 17 digits before the point, 2 after.
const char kMoneyDeclared[] = "DECIMAL(19,2)";
const char kUuidDeclared[] = "CHAR(36)";
// The longest interval text of any IntervalStyle at PostgreSQL's limits is
// postgres_verbose's, under 90 characters; iso_8601's (vordad's) is 55.
const char kIntervalDeclared[] = "VARCHAR(100)";

// A typmod of 34 gives "(30)"; one below the header size, such as -1, means no declared length and
// leaves the bare name.
std::string Declared(const char* name, int typmod) {
    if (typmod < kVarHeader)
        return name;
    return std::string(name) + "(" + std::to_string(typmod - kVarHeader) + ")";
}

std::string NumericDeclared(int typmod) {
    if (typmod < kVarHeader)
        return "NUMERIC";
    // Precision sits in the upper 16 bits and scale in the lower: NUMERIC(10,2) arrives as 655366,
    // less 4 is 655362, which is 10 * 65536 + 2.
    int packed = typmod - kVarHeader;
    int precision = (packed >> 16) & 0xffff;
    int scale = packed & 0xffff;
    // A negative scale (PostgreSQL 15) rounds to tens: no fraction digits.
    if (scale > 0x7fff)
        scale = 0;
    return "NUMERIC(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// bytea_output = hex: "\x" and two digits a byte.
Value ByteaValue(const char* text, size_t length) {
    std::string bytes;
    // Text without the "\x" prefix is kept byte for byte. With it, "\x4142" becomes the two bytes
    // "AB"; a pair that is not hex ends the decoding, and the bytes before it are returned.
    if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
        bytes.reserve((length - 2) / 2);
        for (size_t i = 2; i + 1 < length; i += 2) {
            int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                break;
            bytes += static_cast<char>(hi << 4 | lo);
        }
        return Value::Blob(std::move(bytes));
    }
    return Value::Blob(std::string(text, length));
}

// "2001-02-03 04:05:06.5+01" or "...-03:30": the time zone offset goes,
// leaving the local time of the session's zone. What follows the offset
// (" BC") stays, so that a date the wire form cannot hold is refused as
// the same date without a zone is.
std::string WithoutZone(const char* text, size_t length) {
    std::string s(text, length);
    size_t at = s.find_last_of("+-");
    if (at != std::string::npos && at > 10 && s.find(':') != std::string::npos && s.find(':') < at) {
        size_t end = s.find_first_not_of("0123456789:", at + 1);
        s.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return s;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// money's text in the C locale's form ("-$1,234.56") as a decimal text
// ("-1234.56"). Its form follows lc_monetary: this one alone is read, as
// its reading is the same in every locale that writes it (a '.' before
// exactly two digits, ',' between groups of three), and any other form
// stays text, which a DECIMAL column refuses rather than misread.
bool MoneyText(const char* text, size_t length, std::string& out) {
    const char* p = text;
    const char* end = text + length;
    out.clear();
    if (p < end && *p == '-')
        out += *p++;
    if (p == end || *p++ != '$')
        return false;
    // Groups of digits: the first of one to three, each later one of three.
    for (bool first = true;; first = false) {
        const char* group = p;
        while (p < end && Digit(*p))
            out += *p++;
        size_t n = static_cast<size_t>(p - group);
        if (n == 0 || n > 3 || (!first && n != 3))
            return false;
        if (p == end || *p != ',')
            break;
        ++p;
    }
    if (end - p != 3 || p[0] != '.' || !Digit(p[1]) || !Digit(p[2]))
        return false;
    out.append(p, 3);
    return true;
}

}  // namespace

std::string PgDeclaredType(Oid oid, int typmod) {
    std::string declared;
    switch (oid) {
    case kPgBool: declared = "BIT"; break;
    case kPgInt2: declared = "SMALLINT"; break;
    case kPgInt4: declared = "INTEGER"; break;
    case kPgInt8: declared = "BIGINT"; break;
    case kPgOid: declared = "BIGINT"; break;
    case kPgFloat4: declared = "REAL"; break;
    case kPgFloat8: declared = "DOUBLE"; break;
    case kPgNumeric: declared = NumericDeclared(typmod); break;
    case kPgChar: declared = "CHAR(1)"; break;
    // Without a length a character value may be of any length, as text's.
    case kPgBpChar: declared = typmod < kVarHeader ? "TEXT" : Declared("CHAR", typmod); break;
    case kPgVarChar: declared = typmod < kVarHeader ? "TEXT" : Declared("VARCHAR", typmod); break;
    case kPgName: declared = "VARCHAR(" + std::to_string(kNameLength) + ")"; break;
    case kPgBytea: declared = "LONGVARBINARY"; break;
    case kPgDate: declared = "DATE"; break;
    case kPgTime: declared = "TIME"; break;
    case kPgTimestamp:
    case kPgTimestampTz: declared = "TIMESTAMP"; break;
    case kPgMoney: declared = kMoneyDeclared; break;
    case kPgUuid: declared = kUuidDeclared; break;
    case kPgInterval: declared = kIntervalDeclared; break;
    default: declared = "TEXT";
    }
    return declared;
}

void DescribePgType(Oid oid, int typmod, ColumnType& type) {
    DescribeDeclaredType(PgDeclaredType(oid, typmod), type);
    if (oid == kPgTimestamp || oid == kPgTimestampTz) {
        // A timestamp's typmod is the digit count itself, with no header to subtract. The
        // precision is the text's width: 19 characters to the seconds, then the point and digits,
        // so 23 for TIMESTAMP(3), 26 by default and 19 for none.
        int fraction = typmod >= 0 && typmod <= kDefaultFraction ? typmod : kDefaultFraction;
        type.scale = static_cast<int16_t>(fraction);
        type.precision = static_cast<uint32_t>(19 + (fraction ? fraction + 1 : 0));
    }
}

Value PgValue(Oid oid, const char* text, size_t length) {
    switch (oid) {
    case kPgInt2:
    case kPgInt4:
    case kPgInt8:
    case kPgOid: {
        errno = 0;
        char* end = nullptr;
        long long v = strtoll(text, &end, 10);
        if (!errno && end == text + length)
            return Value::Int(v);
        break;
    }
    case kPgBool:
        if (length == 1)
            return Value::Int(text[0] == 't' ? 1 : 0);
        break;
    case kPgFloat4:
    case kPgFloat8: {
        // strtod reads "NaN", "Infinity" and "-Infinity" as PostgreSQL writes them.
        char* end = nullptr;
        double v = strtod(text, &end);
        if (end == text + length)
            return Value::Double(v);
        break;
    }
    case kPgBytea: return ByteaValue(text, length);
    case kPgTimestampTz: return Value::Text(WithoutZone(text, length));
    case kPgMoney: {
        std::string number;
        if (MoneyText(text, length, number))
            return Value::Text(std::move(number));
        break;
    }
    }
    return Value::Text(std::string(text, length));
}

void ReadPgValue(Oid oid, const char* text, size_t length, Value& out) {
    switch (oid) {
    case kPgBytea:
    case kPgTimestampTz:
    case kPgMoney: out = PgValue(oid, text, length); return;
    case kPgInt2:
    case kPgInt4:
    case kPgInt8:
    case kPgOid:
    case kPgBool:
    case kPgFloat4:
    case kPgFloat8: {
        Value v = PgValue(oid, text, length);
        if (v.kind != Value::Kind::Text) {
            out.kind = v.kind;
            out.integer = v.integer;
            out.real = v.real;
            return;
        }
        break;
    }
    }
    out.kind = Value::Kind::Text;
    out.bytes.assign(text, length);
}

}  // namespace vordad
