// Tables, columns and table privileges.
#include "catalog/catalog.h"

#include <algorithm>
#include <cctype>

#include "values/sql_type_codes.h"

namespace vordad {

namespace {

constexpr uint32_t kNameLength = 128;
constexpr uint32_t kRemarksLength = 254;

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

bool TypeWanted(const std::vector<std::string>& wanted, const std::string& type) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), type) != wanted.end();
}

// The type name of a declaration: "varchar(30)" -> "VARCHAR".
std::string DeclaredName(const std::string& declared) {
    std::string name = Upper(declared.substr(0, declared.find('(')));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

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

bool IsNumeric(int16_t type) {
    return HasScale(type) ? type != kSqlTimestamp && type != kSqlBit
                          : type == kSqlFloat || type == kSqlReal || type == kSqlDouble;
}

}  // namespace

std::string ExactPattern(const std::string& name) {
    std::string p;
    for (char c : name) {
        if (c == '%' || c == '_' || c == '\\')
            p += '\\';
        p += c;
    }
    return p;
}

std::string PatternOrAll(const std::string& pattern) { return pattern.empty() ? "%" : pattern; }

bool AdmitsEveryOwner(const std::string& argument) {
    return std::all_of(argument.begin(), argument.end(), [](char c) { return c == '%'; });
}

ColumnType DescribeSchemaColumn(const BackendConnection& db, const SchemaColumn& column) {
    ColumnType type;
    type.name = column.name;
    type.table = column.table;
    if (column.declared.empty() || !db.DescribeDeclared(column.declared, type))
        DescribeByValueKind(static_cast<int>(Value::Kind::Text), type);
    // An INTEGER PRIMARY KEY is the row id, which is never NULL.
    bool rowId = column.keyPosition && DeclaredName(column.declared) == "INTEGER";
    type.nullability = column.notNull || rowId ? 0 : 1;
    return type;
}

std::string TypeNameOf(const SchemaColumn& column, int16_t sqlType) {
    return column.declared.empty() ? SqlTypeName(sqlType) : DeclaredName(column.declared);
}

CatalogResult TablesResult(BackendConnection& db, const CatalogNames& names, const std::string& types,
                           ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns[2].nullability = 1;  // NULL in the enumeration of table types
    columns.push_back(VarcharColumn("TABLE_TYPE", kNameLength, true));
    columns.push_back(VarcharColumn("REMARKS", kRemarksLength, true));
    auto result = std::make_unique<RowSet>(columns);

    // The enumerations: qualifiers and owners (the engine has none) and
    // the table types.
    bool restOfNamesEmpty = names.table.empty();
    if (names.qualifier == "%" && names.owner.empty() && restOfNamesEmpty && types.empty())
        return result;
    if (names.owner == "%" && names.qualifier.empty() && restOfNamesEmpty && types.empty())
        return result;
    if (types == "%" && names.qualifier.empty() && names.owner.empty() && restOfNamesEmpty) {
        for (const char* type : {"SYSTEM TABLE", "TABLE", "VIEW"})
            result->Add({Value::Null(), Value::Null(), Value::Null(), Value::Text(type), Value::Null()});
        return result;
    }
    if (!AdmitsEveryOwner(names.qualifier) || !AdmitsEveryOwner(names.owner))
        return result;

    std::vector<SchemaTable> tables;
    if (!db.Tables(PatternOrAll(names.table), tables, error))
        return nullptr;
    std::vector<std::string> wanted = TypeList(types);
    // Ordered by type, then name.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const SchemaTable& a, const SchemaTable& b) { return a.type < b.type; });
    for (const SchemaTable& t : tables)
        if (TypeWanted(wanted, t.type))
            result->Add({Value::Null(), Value::Null(), Value::Text(t.name), Value::Text(t.type), Value::Null()});
    return result;
}

CatalogResult ColumnsResult(BackendConnection& db, const CatalogNames& names, const std::string& column,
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
    if (!AdmitsEveryOwner(names.qualifier) || !AdmitsEveryOwner(names.owner))
        return result;

    std::vector<SchemaColumn> found;
    if (!db.Columns(PatternOrAll(names.table), PatternOrAll(column), found, error))
        return nullptr;
    for (const SchemaColumn& c : found) {
        ColumnType type = DescribeSchemaColumn(db, c);
        bool numeric = IsNumeric(type.sqlType);
        result->Add({Value::Null(), Value::Null(), Value::Text(c.table), Value::Text(c.name), Value::Int(type.sqlType),
                     Value::Text(TypeNameOf(c, type.sqlType)), Value::Int(type.precision), Value::Int(type.length),
                     HasScale(type.sqlType) ? Value::Int(type.scale) : Value::Null(),
                     numeric ? Value::Int(10) : Value::Null(), Value::Int(type.nullability), Value::Null()});
    }
    return result;
}

CatalogResult TablePrivilegesResult(BackendConnection& db, const CatalogNames& names, const std::string& grantee,
                                    ServerError& error) {
    std::vector<ColumnType> columns = NameColumns();
    columns.push_back(VarcharColumn("GRANTOR", kNameLength, true));
    columns.push_back(VarcharColumn("GRANTEE", kNameLength, false));
    columns.push_back(VarcharColumn("PRIVILEGE", kNameLength, false));
    columns.push_back(VarcharColumn("IS_GRANTABLE", 3, true));
    auto result = std::make_unique<RowSet>(columns);
    if (!AdmitsEveryOwner(names.qualifier) || !AdmitsEveryOwner(names.owner))
        return result;

    std::vector<SchemaTable> tables;
    if (!db.Tables(PatternOrAll(names.table), tables, error))
        return nullptr;
    // The engine keeps no grants: a session may do everything the table
    // allows, and only read views and the engine's own tables.
    Value who = Value::Text(grantee.empty() ? "PUBLIC" : grantee);
    for (const SchemaTable& t : tables) {
        bool writable = t.type == "TABLE";
        for (const char* privilege : {"DELETE", "INSERT", "REFERENCES", "SELECT", "UPDATE"}) {
            if (writable || std::string(privilege) == "SELECT")
                result->Add({Value::Null(), Value::Null(), Value::Text(t.name), Value::Null(), who,
                             Value::Text(privilege), Value::Text("NO")});
        }
    }
    return result;
}

}  // namespace vordad
