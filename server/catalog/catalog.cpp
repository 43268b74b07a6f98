// Tables, columns and table privileges.
#include "catalog/catalog.h"

#include <algorithm>
#include <cctype>

#include "values/sql_type_codes.h"

namespace vordad {

namespace {

constexpr uint32_t kNameLength = 128;
constexpr uint32_t kRemarksLength = 254;

// The three columns that open each result here. Rows are filled by position, so a change of order
// must be made in every Add call as well.
std::vector<ColumnType> NameColumns() {
    return {VarcharColumn("TABLE_QUALIFIER", kNameLength, true), VarcharColumn("TABLE_OWNER", kNameLength, true),
            VarcharColumn("TABLE_NAME", kNameLength, false)};
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// "TABLE, 'VIEW'" -> {"TABLE", "VIEW"}; empty: every type.
std::vector<std::string> TypeList(const std::string& types) {
    std::vector<std::string> list;
    size_t start = 0;
    // The test is <= so that an empty rest still makes one pass; its item is blank and is dropped.
    // "TABLE," therefore gives only TABLE, and a text of commas and blanks gives an empty list,
    // which TypeWanted reads as every type.
    while (start <= types.size()) {
        size_t end = types.find(',', start);
        if (end == std::string::npos)
            end = types.size();
        std::string item = types.substr(start, end - start);
        auto blankOrQuote = [](char c) { return c == ' ' || c == '\'' || c == '\t'; };
        while (!item.empty() && blankOrQuote(item.back()))
            item.pop_back();
        size_t first = 0;
        while (first < item.size() && blankOrQuote(item[first]))
            ++first;
        if (first < item.size())
            list.push_back(Upper(item.substr(first)));
        start = end + 1;
    }
    return list;
}

// The comparison is exact. TypeList has put the wanted names in upper case, so the type must come
// in upper case too.
bool TypeWanted(const std::vector<std::string>& wanted, const std::string& type) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), type) != wanted.end();
}

// The type name of a declaration: "varchar(30)" -> "VARCHAR".
std::string DeclaredName(const std::string& declared) {
    // Without a '(' find gives npos and substr takes the whole text. Blanks before the '(' are cut
    // below: "decimal (10,2)" becomes "DECIMAL".
    std::string name = Upper(declared.substr(0, declared.find('(')));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Decides whether ColumnsResult fills SCALE or leaves it NULL. Floating types are left out, while
// a timestamp is included although it is no number.
bool HasScale(int16_t type) {
    switch (type) {
    case kSqlNumeric:
    case kSqlDecimal:
    case kSqlInteger:
    case kSqlSmallInt:
    case kSqlTinyInt:
    case kSqlBigInt:
    case kSqlBit:
    case kSqlTimestamp: return true;
    }
    return false;
}

// Decides whether RADIX is 10 or NULL. It differs from HasScale both ways: a REAL has a radix but
// no scale, a timestamp a scale but no radix.
bool IsNumeric(int16_t type) {
    return HasScale(type) ? type != kSqlTimestamp && type != kSqlBit
                          : type == kSqlFloat || type == kSqlReal || type == kSqlDouble;
}

}  // namespace

// Turns a name into a pattern that matches only that name, by putting a backslash before each
// wildcard and each backslash: "a_b" becomes "a\_b", which no longer matches "axb".
std::string ExactPattern(const std::string& name) {
    std::string p;
    for (char c : name) {
        if (c == '%' || c == '_' || c == '\\')
            p += '\\';
        p += c;
    }
    return p;
}

namespace {

// True for an empty text as well, since all_of finds nothing to contradict it.
// AdmitsEveryQualifier relies on this, and OwnerFilter has to test for empty first.
bool AllPercent(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '%'; });
}

}  // namespace

// Returns false for an empty name that was given as such: no table or column can match it, and the
// callers answer with a result without rows rather than an error.
bool PatternOf(const CatalogArg& argument, std::string& pattern) {
    if (argument.All()) {
        pattern = "%";
        return true;
    }
    pattern = argument.text;
    return !pattern.empty();
}

// The rows built here always have a NULL qualifier, so only an empty text or one of '%' alone lets
// them through. Any other qualifier gives no rows.
bool AdmitsEveryQualifier(const CatalogArg& argument) { return AllPercent(argument.text); }

// With exact set, '%' and '_' in the owner stand for themselves; otherwise the text is used as a
// pattern. An owner of '%' alone gives the default filter in both cases, because that test comes
// before the escaping.
SchemaFilter OwnerFilter(const CatalogArg& owner, bool exact) {
    if (owner.All())
        return {};
    // Must come before the AllPercent test, which is true for an empty text too and would turn "no
    // owner" into "any owner".
    if (owner.text.empty())
        return {SchemaFilter::Kind::Unnamed, std::string()};
    if (AllPercent(owner.text))
        return {};
    return SchemaFilter::Matching(exact ? ExactPattern(owner.text) : owner.text);
}

// The schema is a name here, not a pattern, hence the escaping; an empty one gives the default
// filter.
SchemaFilter SchemaOf(const std::string& schema) {
    return schema.empty() ? SchemaFilter() : SchemaFilter::Matching(ExactPattern(schema));
}

// Describes a column by its declaration, and as text when there is none or the engine cannot read
// it, so that a column always gets some type.
ColumnType DescribeSchemaColumn(const BackendConnection& db, const SchemaColumn& column) {
    ColumnType type;
    type.name = column.name;
    type.table = column.table;
    if (column.declared.empty() || !db.DescribeDeclared(column.declared, type))
        DescribeByValueKind(static_cast<int>(Value::Kind::Text), type);
    // An INTEGER PRIMARY KEY is the row id, which is never NULL.
    bool rowId = column.keyPosition && DeclaredName(column.declared) == "INTEGER";
    // 0 means the column holds no NULL, 1 that it may. This is set after the type is described, so
    // that the schema's word is the one that stands.
    type.nullability = column.notNull || rowId ? 0 : 1;
    return type;
}

// Prefers the name the schema uses, without its length: "varchar(30)" is listed as VARCHAR. The
// name of the SQL type serves only for a column declared without a type.
std::string TypeNameOf(const SchemaColumn& column, int16_t sqlType) {
    return column.declared.empty() ? SqlTypeName(sqlType) : DeclaredName(column.declared);
}

// Answers either one of three enumerations or a search. A null result means that the engine failed
// and error tells why; a search that finds nothing gives a result without rows.
CatalogResult TablesResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& types,
                           ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns[2].nullability = 1;  // NULL in the enumerations
    columns.push_back(VarcharColumn("TABLE_TYPE", kNameLength, true));
    columns.push_back(VarcharColumn("REMARKS", kRemarksLength, true));
    auto result = std::make_unique<RowSet>(columns);

    // The enumerations, each with the other names empty (not null): the
    // qualifiers (there are none), the owners and the table types.
    bool noTypes = types.text.empty();
    const std::string& owner = names.owner.text;
    // The enumerations are tested before the search, since a lone "%" with the other names blank
    // would otherwise be taken as a search pattern.
    if (names.qualifier.text == "%" && names.owner.Blank() && names.table.Blank() && noTypes)
        return result;
    if (owner == "%" && names.qualifier.Blank() && names.table.Blank() && noTypes) {
        std::vector<std::string> schemas;
        if (!db.Schemas(schemas, error))
            return nullptr;
        for (const std::string& schema : schemas)
            result->Add({Value::Null(), Value::Text(schema), Value::Null(), Value::Null(), Value::Null()});
        return result;
    }
    // Here "%" stands in the type list itself, so noTypes cannot be part of the test.
    if (types.text == "%" && names.qualifier.Blank() && names.owner.Blank() && names.table.Blank()) {
        for (const char* type : {"SYSTEM TABLE", "TABLE", "VIEW"})
            result->Add({Value::Null(), Value::Null(), Value::Null(), Value::Text(type), Value::Null()});
        return result;
    }
    std::string pattern;
    if (!AdmitsEveryQualifier(names.qualifier) || !PatternOf(names.table, pattern))
        return result;

    std::vector<SchemaTable> tables;
    // The owner is passed as a pattern (exact is false), so an owner of "a%" finds the tables of
    // every schema that begins with a.
    if (!db.Tables(OwnerFilter(names.owner, false), pattern, tables, error))
        return nullptr;
    std::vector<std::string> wanted = TypeList(types.text);
    // Ordered by type, then owner and name as the engine lists them.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const SchemaTable& a, const SchemaTable& b) { return a.type < b.type; });
    // The types are filtered here because the engine's listing takes only the owner and the name.
    for (const SchemaTable& t : tables)
        if (TypeWanted(wanted, t.type))
            result->Add({Value::Null(), TextOrNull(t.schema), Value::Text(t.name), Value::Text(t.type), Value::Null()});
    return result;
}

// One row for each column that matches both patterns, in the order the engine lists them. As in
// TablesResult, null means failure, and names that cannot match give no rows.
CatalogResult ColumnsResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& column,
                            ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns.push_back(VarcharColumn("COLUMN_NAME", kNameLength, false));
    columns.push_back(SmallIntColumn("DATA_TYPE", false));
    columns.push_back(VarcharColumn("TYPE_NAME", kNameLength, false));
    columns.push_back(IntegerColumn("PRECISION", true));
    columns.push_back(IntegerColumn("LENGTH", true));
    columns.push_back(SmallIntColumn("SCALE", true));
    columns.push_back(SmallIntColumn("RADIX", true));
    columns.push_back(SmallIntColumn("NULLABLE", false));
    columns.push_back(VarcharColumn("REMARKS", kRemarksLength, true));
    auto result = std::make_unique<RowSet>(columns);
    std::string tablePattern, columnPattern;
    if (!AdmitsEveryQualifier(names.qualifier) || !PatternOf(names.table, tablePattern) ||
        !PatternOf(column, columnPattern))
        return result;

    std::vector<SchemaColumn> found;
    if (!db.Columns(OwnerFilter(names.owner, false), tablePattern, columnPattern, found, error))
        return nullptr;
    for (const SchemaColumn& c : found) {
        ColumnType type = DescribeSchemaColumn(db, c);
        bool numeric = IsNumeric(type.sqlType);
        // Twelve values for the twelve columns above. DATA_TYPE, PRECISION, LENGTH and SCALE come
        // from the described type, while TYPE_NAME keeps the declared name.
        result->Add({Value::Null(), TextOrNull(c.schema), Value::Text(c.table), Value::Text(c.name),
                     Value::Int(type.sqlType), Value::Text(TypeNameOf(c, type.sqlType)), Value::Int(type.precision),
                     Value::Int(type.length), HasScale(type.sqlType) ? Value::Int(type.scale) : Value::Null(),
                     numeric ? Value::Int(10) : Value::Null(), Value::Int(type.nullability), Value::Null()});
    }
    return result;
}

// Derives the privileges from the type of each table alone. The grantor is NULL, nothing can be
// granted on, and an empty grantee is shown as PUBLIC.
CatalogResult TablePrivilegesResult(BackendConnection& db, const CatalogNames& names, const std::string& grantee,
                                    ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns.push_back(VarcharColumn("GRANTOR", kNameLength, true));
    columns.push_back(VarcharColumn("GRANTEE", kNameLength, false));
    columns.push_back(VarcharColumn("PRIVILEGE", kNameLength, false));
    columns.push_back(VarcharColumn("IS_GRANTABLE", 3, true));
    auto result = std::make_unique<RowSet>(columns);
    std::string pattern;
    if (!AdmitsEveryQualifier(names.qualifier) || !PatternOf(names.table, pattern))
        return result;

    std::vector<SchemaTable> tables;
    if (!db.Tables(OwnerFilter(names.owner, false), pattern, tables, error))
        return nullptr;
    // The engine keeps no grants: a session may do everything the table
    // allows, and only read views and the engine's own tables.
    Value who = Value::Text(grantee.empty() ? "PUBLIC" : grantee);
    for (const SchemaTable& t : tables) {
        // Only the exact type TABLE is writable: it gets five rows, while a VIEW or a SYSTEM TABLE
        // gets the SELECT row alone.
        bool writable = t.type == "TABLE";
        for (const char* privilege : {"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"}) {
            if (writable || std::string(privilege) == "SELECT")
                result->Add({Value::Null(), TextOrNull(t.schema), Value::Text(t.name), Value::Null(), who,
                             Value::Text(privilege), Value::Text("NO")});
        }
    }
    return result;
}

}  // namespace vordad
