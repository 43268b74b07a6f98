/*
 * Works out the ODBC type, length, precision and scale of a result column. A declared type is
 * split into an upper-case name and its numbers, looked up in a table of exact names, and failing
 * that matched by the fragments it contains. When the declaration gives no answer the caller can
 * describe the column from the kind of a value instead. Only those four fields are written, so the
 * column's name, owner, table and nullability stay as the caller set them, and a false return
 * leaves the whole description unchanged.
 */
#include "values/column_type.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "values/sql_type_codes.h"
#include "values/value.h"

namespace vordad {

namespace {

// Default size of text columns whose declaration gives none, and the size
// reported for the long types, which have no declared limit.
constexpr uint32_t kDefaultVarLength = 255;
constexpr uint32_t kLongLength = 65535;
constexpr uint32_t kDefaultNumericPrecision = 16;
constexpr uint32_t kMaxVarBinary = 255;  // the one-byte length of the wire form

// One SQL type with its declared names, which must be upper case with single spaces, because that
// is how SplitDeclaration delivers a name.
struct TypeRow {
    const char* names;  // '|'-separated declared names
    int16_t sqlType;
    uint32_t length;
    uint32_t precision;
    int16_t scale;
};

// Sizes per ODBC 2: length is the transfer size, precision the digits or
// characters. Sized types (0 here) take their numbers from the declaration.
const TypeRow kTypes[] = {
    {"INTEGER|INT|MEDIUMINT|INT4", kSqlInteger, 4, 10, 0},
    {"BIGINT|INT8", kSqlBigInt, 20, 19, 0},
    {"SMALLINT|INT2", kSqlSmallInt, 2, 5, 0},
    {"TINYINT", kSqlTinyInt, 1, 3, 0},
    {"BIT|BOOLEAN|BOOL", kSqlBit, 1, 1, 0},
    {"REAL|FLOAT4", kSqlReal, 4, 7, 0},
    {"FLOAT", kSqlFloat, 8, 15, 0},
    {"DOUBLE|DOUBLE PRECISION|FLOAT8", kSqlDouble, 8, 15, 0},
    {"NUMERIC", kSqlNumeric, 0, 0, 0},
    {"DECIMAL|DEC", kSqlDecimal, 0, 0, 0},
    {"CHAR|CHARACTER|NCHAR|NATIVE CHARACTER", kSqlChar, 0, 0, 0},
    {"VARCHAR|CHARACTER VARYING|VARYING CHARACTER|NVARCHAR|NATIONAL VARCHAR", kSqlVarChar, 0, 0, 0},
    {"TEXT|CLOB|LONGVARCHAR", kSqlLongVarChar, kLongLength, kLongLength, 0},
    {"BLOB|LONGVARBINARY", kSqlLongVarBinary, kLongLength, kLongLength, 0},
    {"BINARY", kSqlBinary, 0, 0, 0},
    {"VARBINARY|BINARY VARYING", kSqlVarBinary, 0, 0, 0},
    {"DATE", kSqlDate, 6, 10, 0},
    {"TIME", kSqlTime, 6, 8, 0},
    {"TIMESTAMP|DATETIME", kSqlTimestamp, 16, 29, 9},  // nanoseconds, as vordad writes them
};

// Compares whole entries. The length test keeps "INT" from matching the start of "INTEGER", and
// the comparison is given n because an entry ends at '|', not at a terminator.
bool NameIn(const std::string& name, const char* names) {
    const char* p = names;
    while (*p) {
        const char* end = strchr(p, '|');
        size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
        if (name.size() == n && name.compare(0, n, p, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

// "Character  Varying (30, 2)" -> name "CHARACTER VARYING", args {30, 2}.
// False for a declaration this reader cannot take apart.
bool SplitDeclaration(const std::string& declared, std::string& name, std::vector<uint32_t>& args) {
    size_t i = 0;
    while (i < declared.size() && declared[i] != '(') {
        unsigned char c = static_cast<unsigned char>(declared[i++]);
        if (isspace(c)) {
            // Runs of white space become one space and leading ones vanish, so that two-word names
            // match the table however they were typed.
            if (!name.empty() && name.back() != ' ')
                name += ' ';
        } else {
            name += static_cast<char>(toupper(c));
        }
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // No parenthesis: args stays empty. An empty declaration also ends here as true, which is why
    // the caller tests the name too.
    if (i == declared.size())
        return true;
    ++i;  // '('
    while (true) {
        while (i < declared.size() && isspace(static_cast<unsigned char>(declared[i])))
            ++i;
        uint64_t v = 0;
        size_t digits = 0;
        // Ten digits are enough for the largest accepted number and cannot overflow v. An eleventh
        // digit stays unread and fails the test for ',' or ')' below.
        while (i < declared.size() && isdigit(static_cast<unsigned char>(declared[i])) && digits < 10) {
            v = v * 10 + static_cast<uint64_t>(declared[i++] - '0');
            ++digits;
        }
        // Refuses "()", signs and words in the parentheses, and keeps later sums such as precision
        // + 2 within 32 bits.
        if (digits == 0 || v > 0x7fffffff)
            return false;
        args.push_back(static_cast<uint32_t>(v));
        while (i < declared.size() && isspace(static_cast<unsigned char>(declared[i])))
            ++i;
        if (i < declared.size() && declared[i] == ',') {
            ++i;
            continue;
        }
        // Text after the ')' is ignored: "INT(10) UNSIGNED" gives the name INT and args {10}.
        // Three or more numbers are refused.
        return i < declared.size() && declared[i] == ')' && args.size() <= 2;
    }
}

// Fills in the sizes once the caller has set sqlType to the row's type. A first number of 0 counts
// as absent, so CHAR(0) is described like CHAR, with length 1.
void SetSized(const TypeRow& row, const std::vector<uint32_t>& args, ColumnType& type) {
    uint32_t first = args.empty() ? 0 : args[0];
    switch (row.sqlType) {
    case kSqlNumeric:
    case kSqlDecimal: {
        uint32_t p = first ? first : kDefaultNumericPrecision;
        uint32_t s = args.size() > 1 ? args[1] : 0;
        // Scale is held to the precision and then to 127: DECIMAL(5,9) becomes scale 5, and
        // DECIMAL(200,150) scale 127.
        if (s > p)
            s = p;
        type.precision = p;
        type.scale = static_cast<int16_t>(s > 127 ? 127 : s);
        // Two more than the digits, for the sign and the decimal point: DECIMAL(10,2) has length
        // 12.
        type.length = p + 2;
        break;
    }
    case kSqlChar:
    case kSqlBinary: type.length = type.precision = first ? first : 1; break;
    case kSqlVarChar: type.length = type.precision = first ? first : kDefaultVarLength; break;
    case kSqlVarBinary:
        type.length = type.precision = first ? first : kMaxVarBinary;
        // A longer value does not fit a one-byte length, so the column changes to the long type
        // but keeps its declared size: VARBINARY(300) becomes LONGVARBINARY of length 300. This
        // overrides the type set before the call.
        if (type.length > kMaxVarBinary)
            type.sqlType = kSqlLongVarBinary;
        break;
    // Fixed and long types ignore declared numbers: INTEGER(11) still has length 4 and precision
    // 10.
    default:
        type.length = row.length;
        type.precision = row.precision;
        type.scale = row.scale;
    }
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

bool DescribeDeclaredType(const std::string& declared, ColumnType& type) {
    std::string name;
    std::vector<uint32_t> args;
    if (!SplitDeclaration(declared, name, args) || name.empty())
        return false;
    // The exact names go first because the fragments below are coarser: VARCHAR(30) would match
    // "CHAR" there and turn into a long type without its size.
    for (const TypeRow& row : kTypes) {
        if (NameIn(name, row.names)) {
            type.sqlType = row.sqlType;
            type.scale = 0;
            SetSized(row, args, type);
            return true;
        }
    }
    // Other names follow the engine's own affinity rules.
    ColumnType t = type;
    // The order of the tests decides names that hold several fragments. "FLOATING POINT" contains
    // both "INT" and "FLOA" and is described as BIGINT.
    if (Contains(name, "INT"))
        t.sqlType = kSqlBigInt, t.length = 20, t.precision = 19;
    else if (Contains(name, "CHAR") || Contains(name, "CLOB") || Contains(name, "TEXT"))
        t.sqlType = kSqlLongVarChar, t.length = t.precision = kLongLength;
    else if (Contains(name, "BLOB"))
        t.sqlType = kSqlLongVarBinary, t.length = t.precision = kLongLength;
    else if (Contains(name, "REAL") || Contains(name, "FLOA") || Contains(name, "DOUB"))
        t.sqlType = kSqlDouble, t.length = 8, t.precision = 15;
    else
        return false;
    t.scale = 0;
    type = t;
    return true;
}

// Uses the widest type of each kind, since one value says nothing about the size of the others.
// Kinds other than the three named become VARCHAR of 255.
void DescribeByValueKind(int kind, ColumnType& type) {
    type.scale = 0;
    switch (static_cast<Value::Kind>(kind)) {
    case Value::Kind::Integer: type.sqlType = kSqlBigInt, type.length = 20, type.precision = 19; break;
    case Value::Kind::Real: type.sqlType = kSqlDouble, type.length = 8, type.precision = 15; break;
    case Value::Kind::Blob: type.sqlType = kSqlLongVarBinary, type.length = type.precision = kLongLength; break;
    default: type.sqlType = kSqlVarChar, type.length = type.precision = kDefaultVarLength;
    }
}

// Returns string literals, which the caller must not free. A type number outside the list gives
// "unknown type", never null, so the result can go straight into a message.
const char* SqlTypeName(int type) {
    switch (type) {
    case kSqlBit: return "BIT";
    case kSqlTinyInt: return "TINYINT";
    case kSqlBigInt: return "BIGINT";
    case kSqlLongVarBinary: return "LONGVARBINARY";
    case kSqlVarBinary: return "VARBINARY";
    case kSqlBinary: return "BINARY";
    case kSqlLongVarChar: return "LONGVARCHAR";
    case kSqlChar: return "CHAR";
    case kSqlNumeric: return "NUMERIC";
    case kSqlDecimal: return "DECIMAL";
    case kSqlInteger: return "INTEGER";
    case kSqlSmallInt: return "SMALLINT";
    case kSqlFloat: return "FLOAT";
    case kSqlReal: return "REAL";
    case kSqlDouble: return "DOUBLE";
    case kSqlDate: return "DATE";
    case kSqlTime: return "TIME";
    case kSqlTimestamp: return "TIMESTAMP";
    case kSqlVarChar: return "VARCHAR";
    }
    return "unknown type";
}

}  // namespace vordad
