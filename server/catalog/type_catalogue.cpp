#include "catalog/type_catalogue.h"

#include <algorithm>
#include <vector>

#include "values/sql_type_codes.h"

namespace vordad {

namespace {

// SEARCHABLE values: the first allows a column in any comparison, the second in any but LIKE.
constexpr int16_t kSearchable = 3, kAllExceptLike = 2;
constexpr int64_t kLongSize = 1000000000;  // the engine's largest value

// -1 stands for NULL (the attribute does not apply to the type).
struct TypeEntry {
    const char* name;
    int16_t sqlType;
    int64_t precision;
    // The text that goes before and after a literal, such as X' and ' for binary data. A null
    // pointer is reported as NULL.
    const char* prefix;
    const char* suffix;
    const char* createParams;
    int16_t caseSensitive;
    int16_t searchable;
    // Zero means signed. A value of zero or more also marks the type as numeric, which decides
    // whether AUTO_INCREMENT is 0 or NULL.
    int16_t unsignedAttribute;
    int16_t minimumScale;
    int16_t maximumScale;
};

// By type code, then by how closely the name matches the ODBC type. The
// names are the ones the server's descriptions read back (column types).
const TypeEntry kTypes[] = {
    {"BIT", kSqlBit, 1, nullptr, nullptr, nullptr, 0, kAllExceptLike, -1, 0, 0},
    {"TINYINT", kSqlTinyInt, 3, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, 0, 0},
    {"BIGINT", kSqlBigInt, 19, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, 0, 0},
    {"BLOB", kSqlLongVarBinary, kLongSize, "X'", "'", nullptr, 0, kAllExceptLike, -1, -1, -1},
    {"VARBINARY", kSqlVarBinary, 255, "X'", "'", "max length", 0, kAllExceptLike, -1, -1, -1},
    {"BINARY", kSqlBinary, 255, "X'", "'", "length", 0, kAllExceptLike, -1, -1, -1},
    {"TEXT", kSqlLongVarChar, kLongSize, "'", "'", nullptr, 1, kSearchable, -1, -1, -1},
    {"CHAR", kSqlChar, 255, "'", "'", "length", 1, kSearchable, -1, -1, -1},
    {"NUMERIC", kSqlNumeric, 16, nullptr, nullptr, "precision,scale", 0, kAllExceptLike, 0, 0, 16},
    {"DECIMAL", kSqlDecimal, 16, nullptr, nullptr, "precision,scale", 0, kAllExceptLike, 0, 0, 16},
    {"INTEGER", kSqlInteger, 10, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, 0, 0},
    {"SMALLINT", kSqlSmallInt, 5, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, 0, 0},
    {"FLOAT", kSqlFloat, 15, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, -1, -1},
    {"REAL", kSqlReal, 7, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, -1, -1},
    {"DOUBLE", kSqlDouble, 15, nullptr, nullptr, nullptr, 0, kAllExceptLike, 0, -1, -1},
    {"DATE", kSqlDate, 10, "'", "'", nullptr, 0, kSearchable, -1, -1, -1},
    {"TIME", kSqlTime, 8, "'", "'", nullptr, 0, kSearchable, -1, -1, -1},
    {"TIMESTAMP", kSqlTimestamp, 0, "'", "'", nullptr, 0, kSearchable, -1, 0, 0},  // of the engine
    {"VARCHAR", kSqlVarChar, 65535, "'", "'", "max length", 1, kSearchable, -1, -1, -1},
};

Value TextOrNullOf(const char* text) { return text ? Value::Text(text) : Value::Null(); }
// Any negative number becomes NULL, so a table entry cannot express a negative scale.
Value IntOrNull(int64_t v) { return v < 0 ? Value::Null() : Value::Int(v); }

// Expects a code that has already passed through Odbc2TypeOf.
bool Known(int32_t sqlType) {
    for (const TypeEntry& t : kTypes)
        if (t.sqlType == sqlType)
            return true;
    return false;
}

}  // namespace

int32_t Odbc2TypeOf(int32_t sqlType) {
    // Codes without a case fall through unchanged, including 0, which asks for all types.
    switch (sqlType) {
    case 91: return kSqlDate;          // SQL_TYPE_DATE
    case 92: return kSqlTime;          // SQL_TYPE_TIME
    case 93: return kSqlTimestamp;     // SQL_TYPE_TIMESTAMP
    case -8: return kSqlChar;          // SQL_WCHAR
    case -9: return kSqlVarChar;       // SQL_WVARCHAR
    case -10: return kSqlLongVarChar;  // SQL_WLONGVARCHAR
    }
    return sqlType;
}

namespace {

// The wide type a character type is listed as for a wide client; 0 for others.
int32_t WideTypeOf(int32_t sqlType) {
    switch (sqlType) {
    case kSqlChar: return -8;          // SQL_WCHAR
    case kSqlVarChar: return -9;       // SQL_WVARCHAR
    case kSqlLongVarChar: return -10;  // SQL_WLONGVARCHAR
    }
    return 0;
}

// A type as the connection's engine serves it: a name the engine keeps as
// another type (SQLite's REAL is a double) is listed as that type.
struct Served {
    const TypeEntry* entry;
    int16_t sqlType;
    int64_t precision;
};

std::vector<Served> ServedTypes(const BackendConnection& connection) {
    std::vector<Served> served;
    for (const TypeEntry& t : kTypes) {
        ColumnType described;
        if (connection.DescribeDeclared(t.name, described) && described.sqlType != t.sqlType)
            served.push_back({&t, described.sqlType, described.precision});
        else
            served.push_back({&t, t.sqlType, t.precision});
    }
    // By type code, the names of the type itself first.
    std::stable_sort(served.begin(), served.end(), [](const Served& a, const Served& b) {
        if (a.sqlType != b.sqlType)
            return a.sqlType < b.sqlType;
        return a.entry->sqlType == a.sqlType && b.entry->sqlType != b.sqlType;
    });
    return served;
}

}  // namespace

CatalogResult TypeCatalogueResult(const BackendConnection& connection, int32_t requested, ServerError& error,
                                  bool wide) {
    int32_t sqlType = Odbc2TypeOf(requested);
    if (sqlType != 0 && !Known(sqlType)) {
        error = VORDAD_ERRORF(States::kSqlTypeOutOfRange, 0, "SQL data type %d is out of range",
                              static_cast<int>(requested));
        return nullptr;
    }
    auto result = std::make_unique<RowSet>(std::vector<ColumnType>{
        VarcharColumn("TYPE_NAME", 128, false), SmallIntColumn("DATA_TYPE", false), IntegerColumn("PRECISION", true),
        VarcharColumn("LITERAL_PREFIX", 128, true), VarcharColumn("LITERAL_SUFFIX", 128, true),
        VarcharColumn("CREATE_PARAMS", 128, true), SmallIntColumn("NULLABLE", false),
        SmallIntColumn("CASE_SENSITIVE", false), SmallIntColumn("SEARCHABLE", false),
        SmallIntColumn("UNSIGNED_ATTRIBUTE", true), SmallIntColumn("MONEY", false),
        SmallIntColumn("AUTO_INCREMENT", true), VarcharColumn("LOCAL_TYPE_NAME", 128, true),
        SmallIntColumn("MINIMUM_SCALE", true), SmallIntColumn("MAXIMUM_SCALE", true)});
    // A wide client's rows: the wide types first (they sort before every
    // other code), then the others; a wide code asks for its wide row alone.
    bool wideAsked = wide && requested != sqlType && WideTypeOf(sqlType) == requested;
    struct Row {
        const Served* served;
        int32_t dataType;
    };
    std::vector<Served> served = ServedTypes(connection);
    std::vector<Row> rows;
    if (wide && (sqlType == 0 || wideAsked))
        for (int32_t code : {-10, -9, -8})
            for (const Served& t : served)
                if (WideTypeOf(t.sqlType) == code && (sqlType == 0 || t.sqlType == sqlType))
                    rows.push_back({&t, code});
    if (!wideAsked)
        for (const Served& t : served)
            if (sqlType == 0 || t.sqlType == sqlType)
                rows.push_back({&t, t.sqlType});
    for (const Row& row : rows) {
        const TypeEntry& t = *row.served->entry;
        bool numeric = t.unsignedAttribute >= 0;
        int64_t precision = row.served->precision;
        int16_t minimumScale = t.minimumScale, maximumScale = t.maximumScale;
        if (t.sqlType == kSqlTimestamp) {
            // The text's length with every fraction digit kept: clients send
            // as many digits as this allows (19, or 20 and the digits).
            TimestampScales scales = connection.TimestampScale();
            precision = 19 + (scales.maximum > 0 ? 1 + scales.maximum : 0);
            minimumScale = scales.minimum;
            maximumScale = scales.maximum;
        }
        result->Add({Value::Text(t.name), Value::Int(row.dataType), Value::Int(precision), TextOrNullOf(t.prefix),
                     TextOrNullOf(t.suffix), TextOrNullOf(t.createParams), Value::Int(1), Value::Int(t.caseSensitive),
                     Value::Int(t.searchable), IntOrNull(t.unsignedAttribute), Value::Int(0),
                     numeric ? Value::Int(0) : Value::Null(), Value::Null(), IntOrNull(minimumScale),
                     IntOrNull(maximumScale)});
    }
    return result;
}

}  // namespace vordad
