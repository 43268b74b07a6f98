// Procedures and their columns: the catalogs extension's results over the
// engine's functions (none on an engine without them).
#include <cctype>

#include "catalog/catalog.h"
#include "values/sql_type_codes.h"

namespace vordad {

namespace {

constexpr uint32_t kNameLength = 128;
constexpr uint32_t kRemarksLength = 254;
// ProceduresResult picks between these by whether the engine says the procedure returns a value.
constexpr int16_t kProcedureType = 1, kFunctionType = 2;  // SQL_PT_PROCEDURE, SQL_PT_FUNCTION
// Reported for every procedure column; nothing is read from the engine to decide it.
constexpr int16_t kNullableUnknown = 2;

// An ODBC search pattern against a name, without regard to case: % any
// text, _ any character, \ takes the next character as it is.
bool Matches(const char* name, const char* pattern) {
    // Name and pattern advance together, so the continue for _ uses up one character of each.
    for (;; ++name, ++pattern) {
        if (*pattern == '%') {
            // A run of % means the same as one, and skipping it here avoids a needless level of
            // recursion for each.
            while (*pattern == '%')
                ++pattern;
            if (!*pattern)
                return true;
            // Tries the rest of the pattern at each remaining position: for %b against ab it fails
            // at a and matches at b. The empty end of the name needn't be tried, since what
            // follows the % needs at least one more character.
            for (; *name; ++name)
                if (Matches(name, pattern))
                    return true;
            return false;
        }
        if (!*pattern)
            return !*name;
        // This must come after the % branch, because % also matches no text: ab% against ab
        // reaches the % with the name already used up.
        if (!*name)
            return false;
        // Stepping past the backslash skips the _ test, so an escaped _ or % is compared
        // literally: a\_b matches a_b but not axb. A backslash that ends the pattern has nothing
        // to escape and stands for itself.
        if (*pattern == '\\' && pattern[1])
            ++pattern;
        else if (*pattern == '_')
            continue;
        // The casts are needed because tolower is undefined for negative values other than EOF,
        // which a plain char can hold.
        if (tolower(static_cast<unsigned char>(*pattern)) != tolower(static_cast<unsigned char>(*name)))
            return false;
    }
}

// The leading columns of both results; each row added below must start with the qualifier, owner
// and name in this order.
std::vector<ColumnType> NameColumns() {
    return {VarcharColumn("PROCEDURE_QUALIFIER", kNameLength, true),
            VarcharColumn("PROCEDURE_OWNER", kNameLength, true), VarcharColumn("PROCEDURE_NAME", kNameLength, false)};
}

// Arguments that can match nothing leave out as it was and still return true; false means the
// engine call failed.
bool Find(BackendConnection& db, const CatalogNames& names, std::vector<SchemaProcedure>& out, ServerError& error) {
    std::string pattern;
    if (!AdmitsEveryQualifier(names.qualifier) || !PatternOf(names.table, pattern))
        return true;
    return db.Procedures(OwnerFilter(names.owner, false), pattern, out, error);
}

}  // namespace

CatalogResult ProceduresResult(BackendConnection& db, const CatalogNames& names, ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns.push_back(IntegerColumn("NUM_INPUT_PARAMS", true));
    columns.push_back(IntegerColumn("NUM_OUTPUT_PARAMS", true));
    columns.push_back(IntegerColumn("NUM_RESULT_SETS", true));
    columns.push_back(VarcharColumn("REMARKS", kRemarksLength, true));
    columns.push_back(SmallIntColumn("PROCEDURE_TYPE", true));
    auto result = std::make_unique<RowSet>(columns);
    std::vector<SchemaProcedure> found;
    if (!Find(db, names, found, error))
        return nullptr;
    Value null = Value::Null();
    // The counts are reserved in ODBC 2.0: NULL.
    for (const SchemaProcedure& p : found)
        result->Add({null, TextOrNull(p.schema), Value::Text(p.name), null, null, null, null,
                     Value::Int(p.returnsValue ? kFunctionType : kProcedureType)});
    return result;
}

CatalogResult ProcedureColumnsResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& column,
                                     ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns.push_back(VarcharColumn("COLUMN_NAME", kNameLength, false));
    columns.push_back(SmallIntColumn("COLUMN_TYPE", false));
    columns.push_back(SmallIntColumn("DATA_TYPE", false));
    columns.push_back(VarcharColumn("TYPE_NAME", kNameLength, false));
    columns.push_back(IntegerColumn("PRECISION", true));
    columns.push_back(IntegerColumn("LENGTH", true));
    columns.push_back(SmallIntColumn("SCALE", true));
    columns.push_back(SmallIntColumn("RADIX", true));
    columns.push_back(SmallIntColumn("NULLABLE", false));
    columns.push_back(VarcharColumn("REMARKS", kRemarksLength, true));
    auto result = std::make_unique<RowSet>(columns);
    std::string pattern;
    // Leaves before the engine is asked, but after the columns are set, so the caller still gets a
    // described result with no rows.
    if (!PatternOf(column, pattern))
        return result;
    std::vector<SchemaProcedure> found;
    if (!Find(db, names, found, error))
        return nullptr;
    Value null = Value::Null();
    for (const SchemaProcedure& p : found)
        for (const SchemaProcedureColumn& c : p.columns) {
            // The engine was given only the owner and procedure patterns, so the column pattern is
            // applied here.
            if (!Matches(c.name.c_str(), pattern.c_str()))
                continue;
            // Wraps the parameter's name and declared type as a table column, so that both go
            // through the same type description.
            SchemaColumn declared;
            declared.name = c.name;
            declared.declared = c.declared;
            ColumnType type = DescribeSchemaColumn(db, declared);
            // Exact numeric types report a scale and radix 10, approximate ones radix 10 with a
            // NULL scale, timestamps a scale with a NULL radix, and other types NULL for both.
            bool exact = type.sqlType == kSqlNumeric || type.sqlType == kSqlDecimal || type.sqlType == kSqlInteger ||
                         type.sqlType == kSqlSmallInt || type.sqlType == kSqlBigInt || type.sqlType == kSqlTinyInt;
            bool approximate = type.sqlType == kSqlFloat || type.sqlType == kSqlReal || type.sqlType == kSqlDouble;
            result->Add({null, TextOrNull(p.schema), Value::Text(p.name), Value::Text(c.name), Value::Int(c.columnType),
                         Value::Int(type.sqlType), Value::Text(TypeNameOf(declared, type.sqlType)),
                         Value::Int(type.precision), Value::Int(type.length),
                         exact || type.sqlType == kSqlTimestamp ? Value::Int(type.scale) : null,
                         exact || approximate ? Value::Int(10) : null, Value::Int(kNullableUnknown), null});
        }
    return result;
}

}  // namespace vordad
