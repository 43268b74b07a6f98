// Statistics (the indexes of a table) and special columns (the columns
// that identify a row).
#include <algorithm>

#include "catalog/catalog.h"
#include "values/sql_type_codes.h"

namespace vordad {

namespace {

constexpr uint32_t kNameLength = 128;

// ODBC 2.0 values of the requests' enumerated arguments.
constexpr int32_t kIndexUnique = 0, kIndexAll = 1;
// Both accuracy values are accepted and lead to the same rows, because the accuracy argument is
// tested for its range and nothing else.
constexpr int32_t kQuick = 0, kEnsure = 1;
constexpr int32_t kBestRowId = 1, kRowVer = 2;
// The numeric order counts: SpecialColumnsResult tests scope <= kScopeTransaction to cover the two
// narrower scopes at once.
constexpr int32_t kScopeCurrentRow = 0, kScopeTransaction = 1, kScopeSession = 2;
constexpr int32_t kNoNulls = 0, kNullable = 1;
constexpr int16_t kTableStat = 0, kIndexOther = 3;
constexpr int16_t kNotPseudo = 1, kPseudo = 2;

}  // namespace

// Returns false only when the engine call fails. A table that isn't there is a success with found
// false, so callers test the return value first and found second, and read table only when both
// are true.
bool FindTable(BackendConnection& db, const CatalogNames& names, SchemaTable& table, bool& found, ServerError& error) {
    found = false;
    // An empty name or a qualifier that names something can match no table, so the engine isn't
    // asked.
    if (names.table.text.empty() || !AdmitsEveryQualifier(names.qualifier))
        return true;
    SchemaFilter schemas = OwnerFilter(names.owner, true);
    std::vector<SchemaTable> tables;
    // The engine takes a pattern, so the name goes through ExactPattern; passed as it stands, A_B
    // could also match AXB.
    if (!db.Tables(schemas, ExactPattern(names.table.text), tables, error))
        return false;
    if (tables.empty())
        return true;
    // Of one name in several schemas, the one a statement would read.
    auto chosen = std::find_if(tables.begin(), tables.end(), [](const SchemaTable& t) { return t.onSearchPath; });
    // The search path decides only when the owner admits every schema. With the table in schemas a
    // and b and only b's on the path, a null owner gives b's; with neither on the path, the first
    // one the engine listed is taken.
    table = schemas.kind == SchemaFilter::Kind::Any && chosen != tables.end() ? *chosen : tables.front();
    found = true;
    return true;
}

// Options are checked before the engine is asked, and a bad one gives a null result with error
// set. An unknown table is no error: the result then has its columns and no rows.
CatalogResult StatisticsResult(BackendConnection& db, const CatalogNames& names, int32_t unique, int32_t accuracy,
                               ServerError& error) {
    if (unique != kIndexUnique && unique != kIndexAll) {
        error = VORDAD_ERRORF(States::kUniquenessOptionOutOfRange, 0, "uniqueness option %d is out of range",
                              static_cast<int>(unique));
        return nullptr;
    }
    if (accuracy != kQuick && accuracy != kEnsure) {
        error = VORDAD_ERRORF(States::kAccuracyOptionOutOfRange, 0, "accuracy option %d is out of range",
                              static_cast<int>(accuracy));
        return nullptr;
    }
    auto result = std::make_unique<RowSet>(std::vector<ColumnType>{
        VarcharColumn("TABLE_QUALIFIER", kNameLength, true), VarcharColumn("TABLE_OWNER", kNameLength, true),
        VarcharColumn("TABLE_NAME", kNameLength, false), SmallIntColumn("NON_UNIQUE", true),
        VarcharColumn("INDEX_QUALIFIER", kNameLength, true), VarcharColumn("INDEX_NAME", kNameLength, true),
        SmallIntColumn("TYPE", false), SmallIntColumn("SEQ_IN_INDEX", true),
        VarcharColumn("COLUMN_NAME", kNameLength, true), VarcharColumn("COLLATION", 1, true),
        IntegerColumn("CARDINALITY", true), IntegerColumn("PAGES", true),
        VarcharColumn("FILTER_CONDITION", kNameLength, true)});
    SchemaTable table;
    bool found = false;
    if (!FindTable(db, names, table, found, error))
        return nullptr;
    if (!found)
        return result;
    std::vector<SchemaIndex> indexes;
    if (!db.Indexes(table.schema, table.name, indexes, error))
        return nullptr;
    // The engine keeps no counts it could report without reading the
    // table: the table row's cardinality and pages are NULL.
    Value name = Value::Text(table.name);
    Value null = Value::Null();
    Value owner = TextOrNull(table.schema);
    // The table's own row goes in before the index rows and is present even when only unique
    // indexes are asked for.
    result->Add({null, owner, name, null, null, null, Value::Int(kTableStat), null, null, null, null, null, null});
    // Unique indexes first, then by name.
    std::stable_sort(indexes.begin(), indexes.end(),
                     [](const SchemaIndex& a, const SchemaIndex& b) { return a.unique > b.unique; });
    for (const SchemaIndex& index : indexes) {
        if (unique == kIndexUnique && !index.unique)
            continue;
        // One row for each column of the index, numbered from 1: an index on a, then b descending,
        // gives sequence 1 with "A" and sequence 2 with "D". The descending flags are read at the
        // same position as the columns, so both lists must run in parallel.
        for (size_t i = 0; i < index.columns.size(); ++i)
            result->Add({null, owner, name, Value::Int(index.unique ? 0 : 1), null, Value::Text(index.name),
                         Value::Int(kIndexOther), Value::Int(static_cast<int64_t>(i + 1)), TextOrNull(index.columns[i]),
                         Value::Text(index.descending[i] ? "D" : "A"), null, null, null});
    }
    return result;
}

// Looks for a row identifier in order of preference: the primary key if its nullability suits the
// request, else the row id if the scope allows it, else no rows. The three arguments are checked
// first, each with its own error state.
CatalogResult SpecialColumnsResult(BackendConnection& db, int32_t columnType, const CatalogNames& names, int32_t scope,
                                   int32_t nullable, ServerError& error) {
    if (columnType != kBestRowId && columnType != kRowVer) {
        error = VORDAD_ERRORF(States::kColumnTypeOutOfRange, 0, "column type %d is out of range",
                              static_cast<int>(columnType));
        return nullptr;
    }
    if (scope != kScopeCurrentRow && scope != kScopeTransaction && scope != kScopeSession) {
        error = VORDAD_ERRORF(States::kScopeTypeOutOfRange, 0, "scope %d is out of range", static_cast<int>(scope));
        return nullptr;
    }
    if (nullable != kNoNulls && nullable != kNullable) {
        error = VORDAD_ERRORF(States::kNullableTypeOutOfRange, 0, "nullable option %d is out of range",
                              static_cast<int>(nullable));
        return nullptr;
    }
    auto result = std::make_unique<RowSet>(
        std::vector<ColumnType>{SmallIntColumn("SCOPE", true), VarcharColumn("COLUMN_NAME", kNameLength, false),
                                SmallIntColumn("DATA_TYPE", false), VarcharColumn("TYPE_NAME", kNameLength, false),
                                IntegerColumn("PRECISION", true), IntegerColumn("LENGTH", true),
                                SmallIntColumn("SCALE", true), SmallIntColumn("PSEUDO_COLUMN", true)});
    SchemaTable table;
    bool found = false;
    // The lookup comes before the test for kRowVer, so an engine failure is reported for that
    // column type too.
    if (!FindTable(db, names, table, found, error))
        return nullptr;
    // No column of the engine changes by itself on every update.
    if (!found || columnType == kRowVer)
        return result;

    std::vector<SchemaColumn> columns;
    if (!db.Columns(SchemaOf(table.schema), ExactPattern(table.name), "%", columns, error))
        return nullptr;
    std::vector<SchemaColumn> key;
    // A key position of zero marks a column outside the primary key.
    for (const SchemaColumn& c : columns)
        if (c.keyPosition && c.table == table.name)
            key.push_back(c);
    // Key order can differ from the order of the columns in the table: for a key declared as (b,
    // a), b has position 1 and comes first.
    std::sort(key.begin(), key.end(),
              [](const SchemaColumn& a, const SchemaColumn& b) { return a.keyPosition < b.keyPosition; });
    // The engine lets a key column other than the row id hold NULL unless
    // it is declared NOT NULL; such a key does not identify a row.
    bool keyHoldsNulls = std::any_of(
        key.begin(), key.end(), [&](const SchemaColumn& c) { return DescribeSchemaColumn(db, c).nullability != 0; });
    // The test for an empty key is needed because any_of is false on an empty range; without it a
    // table with no key would return here with no rows and never reach the row id. A key that may
    // hold NULL is passed over only when the caller asked for kNoNulls.
    if (!key.empty() && (nullable == kNullable || !keyHoldsNulls)) {
        for (const SchemaColumn& c : key) {
            ColumnType type = DescribeSchemaColumn(db, c);
            // Key columns report session scope whatever scope was asked for, as it is the widest
            // and so covers the narrower ones.
            result->Add({Value::Int(kScopeSession), Value::Text(c.name), Value::Int(type.sqlType),
                         Value::Text(TypeNameOf(c, type.sqlType)), Value::Int(type.precision), Value::Int(type.length),
                         Value::Int(type.scale), Value::Int(kNotPseudo)});
        }
        return result;
    }
    // The row id stays until the row is deleted or the database is
    // vacuumed, which cannot happen inside a transaction.
    if (table.hasRowId && scope <= kScopeTransaction)
        result->Add({Value::Int(kScopeTransaction), Value::Text("ROWID"), Value::Int(kSqlBigInt),
                     Value::Text("INTEGER"), Value::Int(19), Value::Int(20), Value::Int(0), Value::Int(kPseudo)});
    // The result has no rows here when no key was usable and either the table has no row id or
    // session scope was asked for, which the row id can't promise.
    return result;
}

}  // namespace vordad
