// Primary keys, foreign keys and column privileges: the catalogs
// extension's results over the engine's schema.
#include <algorithm>
#include <cctype>
#include <tuple>

#include "catalog/catalog.h"

namespace vordad {

namespace {

constexpr uint32_t kNameLength = 128;

// ODBC 2.0's referential rules; NO ACTION means RESTRICT to an ODBC 2.0
// application, and SET DEFAULT has no value of its own there.
Value RuleValue(const std::string& rule) {
    if (rule == "CASCADE")
        return Value::Int(0);
    if (rule == "SET NULL")
        return Value::Int(2);
    if (rule == "SET DEFAULT")
        return Value::Null();
    return Value::Int(1);
}

// The primary key columns of a table, in key order.
bool KeyColumns(BackendConnection& db, const std::string& schema, const std::string& table,
                std::vector<SchemaColumn>& key, ServerError& error) {
    std::vector<SchemaColumn> columns;
    if (!db.Columns(SchemaOf(schema), ExactPattern(table), "%", columns, error))
        return false;
    for (SchemaColumn& c : columns)
        if (c.keyPosition && c.table == table && c.schema == schema)
            key.push_back(std::move(c));
    std::sort(key.begin(), key.end(),
              [](const SchemaColumn& a, const SchemaColumn& b) { return a.keyPosition < b.keyPosition; });
    return true;
}

// The name of the primary key's constraint, or NULL when the engine has none.
bool KeyName(BackendConnection& db, const std::string& schema, const std::string& table, Value& name,
             ServerError& error) {
    std::vector<SchemaIndex> indexes;
    if (!db.Indexes(schema, table, indexes, error))
        return false;
    name = Value::Null();
    for (const SchemaIndex& index : indexes)
        if (index.primary)
            name = Value::Text(index.name);
    return true;
}

// Whether an owner argument admits a table of this schema (empty: the
// engine has none), the name compared without regard to case.
bool OfOwner(const CatalogArg& owner, const std::string& schema) {
    SchemaFilter filter = OwnerFilter(owner, true);
    if (filter.kind == SchemaFilter::Kind::Any)
        return true;
    if (filter.kind == SchemaFilter::Kind::Unnamed || schema.empty())
        return schema.empty() && filter.kind == SchemaFilter::Kind::Unnamed;
    return schema.size() == owner.text.size() &&
           std::equal(schema.begin(), schema.end(), owner.text.begin(), [](char a, char b) {
               return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

CatalogResult PrimaryKeysResult(BackendConnection& db, const CatalogNames& names, ServerError& error) {
    auto result = std::make_unique<RowSet>(std::vector<ColumnType>{
        VarcharColumn("TABLE_QUALIFIER", kNameLength, true), VarcharColumn("TABLE_OWNER", kNameLength, true),
        VarcharColumn("TABLE_NAME", kNameLength, false), VarcharColumn("COLUMN_NAME", kNameLength, false),
        SmallIntColumn("KEY_SEQ", false), VarcharColumn("PK_NAME", kNameLength, true)});
    SchemaTable table;
    bool found = false;
    if (!FindTable(db, names, table, found, error))
        return nullptr;
    if (!found)
        return result;
    std::vector<SchemaColumn> key;
    Value keyName;
    if (!KeyColumns(db, table.schema, table.name, key, error) || !KeyName(db, table.schema, table.name, keyName, error))
        return nullptr;
    Value null = Value::Null();
    for (const SchemaColumn& c : key)
        result->Add({null, TextOrNull(table.schema), Value::Text(table.name), Value::Text(c.name),
                     Value::Int(c.keyPosition), keyName});
    return result;
}

CatalogResult ForeignKeysResult(BackendConnection& db, const CatalogNames& referenced, const CatalogNames& referencing,
                                ServerError& error) {
    if (referenced.table.text.empty() && referencing.table.text.empty()) {
        error =
            VORDAD_ERROR(States::kInvalidArgumentValue, 0, "a primary key table or a foreign key table must be named");
        return nullptr;
    }
    auto result = std::make_unique<RowSet>(std::vector<ColumnType>{
        VarcharColumn("PKTABLE_QUALIFIER", kNameLength, true), VarcharColumn("PKTABLE_OWNER", kNameLength, true),
        VarcharColumn("PKTABLE_NAME", kNameLength, false), VarcharColumn("PKCOLUMN_NAME", kNameLength, false),
        VarcharColumn("FKTABLE_QUALIFIER", kNameLength, true), VarcharColumn("FKTABLE_OWNER", kNameLength, true),
        VarcharColumn("FKTABLE_NAME", kNameLength, false), VarcharColumn("FKCOLUMN_NAME", kNameLength, false),
        SmallIntColumn("KEY_SEQ", false), SmallIntColumn("UPDATE_RULE", true), SmallIntColumn("DELETE_RULE", true),
        VarcharColumn("FK_NAME", kNameLength, true), VarcharColumn("PK_NAME", kNameLength, true)});
    // A table named is found as the other catalog functions find it: by
    // its owner, or the one a statement would read.
    SchemaTable sides[2];
    const CatalogNames* named[2] = {&referenced, &referencing};
    for (int i = 0; i < 2; ++i) {
        if (named[i]->table.text.empty()) {
            if (!AdmitsEveryQualifier(named[i]->qualifier))
                return result;
            continue;
        }
        bool found = false;
        if (!FindTable(db, *named[i], sides[i], found, error))
            return nullptr;
        if (!found)
            return result;
    }

    std::vector<SchemaForeignKey> keys;
    if (!db.ForeignKeys(sides[0].schema, sides[0].name, sides[1].schema, sides[1].name, keys, error))
        return nullptr;
    // The side not named keeps to the owner its argument names.
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                              [&](const SchemaForeignKey& key) {
                                  return !OfOwner(referenced.owner, key.referencedSchema) ||
                                         !OfOwner(referencing.owner, key.schema);
                              }),
               keys.end());
    // The referenced table as the engine spells it, and the primary key that
    // stands for the columns a key does not name.
    for (SchemaForeignKey& key : keys) {
        std::vector<SchemaTable> tables;
        if (!db.Tables(SchemaOf(key.referencedSchema), ExactPattern(key.referenced), tables, error))
            return nullptr;
        if (!tables.empty())
            key.referenced = tables.front().name;
        bool unnamed = std::any_of(key.referencedColumns.begin(), key.referencedColumns.end(),
                                   [](const std::string& c) { return c.empty(); });
        if (unnamed && !tables.empty()) {
            std::vector<SchemaColumn> primary;
            if (!KeyColumns(db, key.referencedSchema, key.referenced, primary, error))
                return nullptr;
            for (size_t i = 0; i < key.referencedColumns.size() && i < primary.size(); ++i)
                if (key.referencedColumns[i].empty())
                    key.referencedColumns[i] = primary[i].name;
        }
        if (key.referencedKey.empty() && !tables.empty()) {
            Value name;
            if (!KeyName(db, key.referencedSchema, key.referenced, name, error))
                return nullptr;
            if (!name.IsNull())
                key.referencedKey = name.bytes;
        }
    }
    // Ordered by the table on the side that was not named, then by key
    // sequence: the keys of one table keep the engine's order.
    bool byReferencing = referencing.table.text.empty();
    std::stable_sort(keys.begin(), keys.end(), [&](const SchemaForeignKey& a, const SchemaForeignKey& b) {
        return byReferencing ? std::tie(a.schema, a.table) < std::tie(b.schema, b.table)
                             : std::tie(a.referencedSchema, a.referenced) < std::tie(b.referencedSchema, b.referenced);
    });
    Value null = Value::Null();
    for (const SchemaForeignKey& key : keys)
        for (size_t i = 0; i < key.columns.size(); ++i)
            result->Add({null, TextOrNull(key.referencedSchema), Value::Text(key.referenced),
                         Value::Text(key.referencedColumns[i]), null, TextOrNull(key.schema), Value::Text(key.table),
                         Value::Text(key.columns[i]), Value::Int(static_cast<int64_t>(i + 1)), RuleValue(key.onUpdate),
                         RuleValue(key.onDelete), TextOrNull(key.name), TextOrNull(key.referencedKey)});
    return result;
}

CatalogResult ColumnPrivilegesResult(BackendConnection& db, const CatalogNames& names, const CatalogArg& column,
                                     const std::string& grantee, ServerError& error) {
    auto result = std::make_unique<RowSet>(std::vector<ColumnType>{
        VarcharColumn("TABLE_QUALIFIER", kNameLength, true), VarcharColumn("TABLE_OWNER", kNameLength, true),
        VarcharColumn("TABLE_NAME", kNameLength, false), VarcharColumn("COLUMN_NAME", kNameLength, false),
        VarcharColumn("GRANTOR", kNameLength, true), VarcharColumn("GRANTEE", kNameLength, false),
        VarcharColumn("PRIVILEGE", kNameLength, false), VarcharColumn("IS_GRANTABLE", 3, true)});
    SchemaTable table;
    bool found = false;
    if (!FindTable(db, names, table, found, error))
        return nullptr;
    if (!found)
        return result;
    std::string pattern;
    if (!PatternOf(column, pattern))
        return result;
    std::vector<SchemaColumn> columns;
    if (!db.Columns(SchemaOf(table.schema), ExactPattern(table.name), pattern, columns, error))
        return nullptr;
    std::stable_sort(columns.begin(), columns.end(),
                     [](const SchemaColumn& a, const SchemaColumn& b) { return a.name < b.name; });
    // As for the table's privileges: the engine keeps no grants, a session
    // may do everything a table allows and only read a view.
    Value who = Value::Text(grantee.empty() ? "PUBLIC" : grantee);
    Value null = Value::Null();
    bool writable = table.type == "TABLE";
    for (const SchemaColumn& c : columns) {
        if (c.table != table.name || c.schema != table.schema)
            continue;
        for (const char* privilege : {"INSERT", "REFERENCES", "SELECT", "UPDATE"})
            if (writable || std::string(privilege) == "SELECT")
                result->Add({null, TextOrNull(table.schema), Value::Text(table.name), Value::Text(c.name), null, who,
                             Value::Text(privilege), Value::Text("NO")});
    }
    return result;
}

}  // namespace vordad
