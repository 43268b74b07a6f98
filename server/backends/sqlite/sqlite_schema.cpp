// The schema queries of the catalog requests. Every name and pattern the
// client sends is a bound value of a fixed query, never part of its text.
#include <algorithm>
#include <functional>

#include "backends/sqlite/sqlite_connection.h"
#include "backends/sqlite/sqlite_errors.h"
#include "backends/sqlite/sqlite_types.h"

namespace vordad {

namespace {

std::string TextAt(sqlite3_stmt* stmt, int i) {
    // The text is fetched before its length: the call may convert the value, and
    // sqlite3_column_bytes then counts the converted form. A NULL column becomes an empty string.
    const unsigned char* t = sqlite3_column_text(stmt, i);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
             : std::string();
}

// Runs sql with the texts bound as ?1, ?2, ... and hands each row over.
bool Query(sqlite3* db, const char* sql, const std::vector<std::string>& texts,
           const std::function<void(sqlite3_stmt*)>& row, ServerError& error) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    // rc carries through all the stages: a failed prepare or bind ends this loop and skips the
    // stepping below. SQLite takes its own copy of each text.
    for (size_t i = 0; rc == SQLITE_OK && i < texts.size(); ++i)
        rc = sqlite3_bind_text64(stmt, static_cast<int>(i + 1), texts[i].data(), texts[i].size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            row(stmt);
    }
    // Read before the finalize, since the message belongs to the connection's latest call. Rows
    // handed over before a failure stay with the caller.
    if (rc != SQLITE_DONE)
        error = VORDAD_SQLITE_ERROR(db, rc);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// The tables of the main database; SQLite's own are system tables.
constexpr const char* kTables =
    "SELECT name, CASE WHEN name LIKE 'sqlite\\_%' ESCAPE '\\' OR type = 'shadow' THEN 'SYSTEM TABLE'"
    " WHEN type = 'view' THEN 'VIEW' ELSE 'TABLE' END, type = 'table' AND NOT wr"
    " FROM pragma_table_list WHERE schema = 'main' AND type IN ('table', 'view', 'virtual', 'shadow')"
    " AND name LIKE ?1 ESCAPE '\\' ORDER BY name";

// One table at a time: a view whose tables are gone cannot be described,
// and must not hide the columns of every other table.
constexpr const char* kColumns =
    "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1, 'main')"
    " WHERE name LIKE ?2 ESCAPE '\\' ORDER BY cid";

// x.key drops the extra columns SQLite stores in an index, such as the row id. The order keeps the
// rows of one index together, which the grouping in Indexes relies on.
constexpr const char* kIndexes =
    "SELECT l.name, l.\"unique\", l.partial, x.name, x.\"desc\""
    " FROM pragma_index_list(?1, 'main') AS l, pragma_index_xinfo(l.name, 'main') AS x"
    " WHERE x.key ORDER BY l.name, x.seqno";

// Every table's foreign keys, one row per column pair; the referenced
// table is as the key's declaration spells it.
constexpr const char* kForeignKeys =
    "SELECT t.name, f.id, f.\"table\", f.\"from\", f.\"to\", f.on_update, f.on_delete"
    " FROM pragma_table_list AS t, pragma_foreign_key_list(t.name, 'main') AS f"
    " WHERE t.schema = 'main' AND t.type = 'table'"
    " AND (?1 = '' OR f.\"table\" = ?1 COLLATE NOCASE) AND (?2 = '' OR t.name = ?2 COLLATE NOCASE)"
    " ORDER BY t.name, f.id, f.seq";

// SQLite's objects have no schema an owner names: a filter of schema names
// finds none of them.
bool Unnamed(const SchemaFilter& schemas) { return schemas.kind != SchemaFilter::Kind::Matching; }

}  // namespace

bool SqliteConnection::DescribeDeclared(const std::string& declared, ColumnType& type) const {
    return DescribeSqliteDeclared(declared, type);
}

// Either table name may be empty, which lets every table through on that side of the key. The
// schema arguments are not used.
bool SqliteConnection::ForeignKeys(const std::string&, const std::string& referenced, const std::string&,
                                   const std::string& table, std::vector<SchemaForeignKey>& out, ServerError& error) {
    std::string lastTable;
    int lastId = -1;
    return Query(
        db_, kForeignKeys, {referenced, table},
        [&](sqlite3_stmt* s) {
            std::string name = TextAt(s, 0);
            int id = sqlite3_column_int(s, 1);
            // Key ids start again at 0 in each table, so a key is told by table and id together.
            // Rows (a,0), (a,0), (a,1), (b,0) make three keys, the first with two column pairs.
            if (out.empty() || name != lastTable || id != lastId) {
                SchemaForeignKey key;
                key.table = name;
                key.referenced = TextAt(s, 2);
                key.onUpdate = TextAt(s, 5);
                key.onDelete = TextAt(s, 6);
                out.push_back(std::move(key));
                lastTable = name;
                lastId = id;
            }
            out.back().columns.push_back(TextAt(s, 3));
            // A key declared without parent columns has a NULL here; it is kept as an empty
            // string, so both lists stay equally long.
            out.back().referencedColumns.push_back(TextAt(s, 4));
        },
        error);
}

bool SqliteConnection::Tables(const SchemaFilter& schemas, const std::string& pattern, std::vector<SchemaTable>& out,
                              ServerError& error) {
    // A filter by schema name is answered with success and no rows, not with an error.
    if (!Unnamed(schemas))
        return true;
    SqliteGuard::Internal own(guard_);
    return Query(
        db_, kTables, {pattern},
        [&](sqlite3_stmt* s) {
            // The third value is true for ordinary tables with a row id; views, virtual, shadow
            // and WITHOUT ROWID tables give false.
            out.push_back({TextAt(s, 0), TextAt(s, 1), sqlite3_column_int(s, 2) != 0, std::string(), true});
        },
        error);
}

bool SqliteConnection::Columns(const SchemaFilter& schemas, const std::string& tablePattern,
                               const std::string& columnPattern, std::vector<SchemaColumn>& out, ServerError& error) {
    // Tables opens a scope of its own inside this one and on leaving puts back the true it found,
    // so the queries in the loop are still exempt from the guard.
    SqliteGuard::Internal own(guard_);
    std::vector<SchemaTable> tables;
    if (!Tables(schemas, tablePattern, tables, error))
        return false;
    std::sort(tables.begin(), tables.end(), [](const SchemaTable& a, const SchemaTable& b) { return a.name < b.name; });
    for (const SchemaTable& table : tables) {
        // A separate record, so that a view that cannot be described leaves the caller's error
        // untouched.
        ServerError broken;
        bool described = Query(
            db_, kColumns, {table.name, columnPattern},
            [&](sqlite3_stmt* s) {
                SchemaColumn c;
                c.table = table.name;
                c.name = TextAt(s, 0);
                c.declared = TextAt(s, 1);
                c.notNull = sqlite3_column_int(s, 2) != 0;
                // 0 for a column outside the primary key, else its place in the key counted from
                // 1: PRIMARY KEY (b, a) gives b 1 and a 2.
                c.keyPosition = static_cast<unsigned>(sqlite3_column_int(s, 3));
                out.push_back(std::move(c));
            },
            broken);
        // Only a view may fail and be passed over; for other types the whole request fails, though
        // out keeps the columns gathered so far.
        if (!described && table.type != "VIEW") {
            error = broken;
            return false;
        }
    }
    return true;
}

bool SqliteConnection::Indexes(const std::string&, const std::string& table, std::vector<SchemaIndex>& out,
                               ServerError& error) {
    SqliteGuard::Internal own(guard_);
    return Query(
        db_, kIndexes, {table},
        [&](sqlite3_stmt* s) {
            std::string name = TextAt(s, 0);
            if (out.empty() || out.back().name != name) {
                SchemaIndex index;
                index.name = name;
                index.unique = sqlite3_column_int(s, 1) != 0;
                index.partial = sqlite3_column_int(s, 2) != 0;
                out.push_back(std::move(index));
            }
            // An indexed expression has no name and yields an empty string. Names and directions
            // are pushed in pairs, so they share positions.
            out.back().columns.push_back(TextAt(s, 3));
            out.back().descending.push_back(sqlite3_column_int(s, 4) != 0);
        },
        error);
}

}  // namespace vordad
