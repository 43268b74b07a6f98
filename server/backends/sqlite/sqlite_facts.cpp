// What SQLite reports of itself: its version, its limits as this database
// connection has them, its keywords.
#include <cctype>
#include <cstdio>

#include "backends/sqlite/sqlite_connection.h"

namespace vordad {

namespace {

uint32_t Limit(sqlite3* db, int id) {
    int value = sqlite3_limit(db, id, -1);
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

uint16_t Limit16(sqlite3* db, int id) {
    uint32_t value = Limit(db, id);
    return static_cast<uint16_t>(value > 65535 ? 0 : value);
}

}  // namespace

bool SqliteConnection::Facts(EngineFacts& out, ServerError&) {
    out.name = "SQLite";
    int n = sqlite3_libversion_number();
    char version[64];
    snprintf(version, sizeof version, "%02d.%02d.%04d", n / 1000000, n / 1000 % 1000, n % 1000);
    out.version = version;
    // Every level is served as SQLite's own, which is serializable.
    out.defaultIsolation = 8;
    out.isolations = 1 | 2 | 4 | 8;
    out.statementLength = Limit(db_, SQLITE_LIMIT_SQL_LENGTH);
    out.columnsInTable = Limit16(db_, SQLITE_LIMIT_COLUMN);
    out.columnsInSelect = out.columnsInTable;
    out.columnsInIndex = out.columnsInTable;
    out.columnsInGroupBy = out.columnsInTable;
    out.columnsInOrderBy = out.columnsInTable;
    // A join of more tables than this is refused.
    out.tablesInSelect = 64;
    out.rowSize = Limit(db_, SQLITE_LIMIT_LENGTH);
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
        const char* word = nullptr;
        int length = 0;
        if (sqlite3_keyword_name(i, &word, &length) != SQLITE_OK)
            continue;
        std::string w(word, static_cast<size_t>(length));
        for (char& c : w)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        out.keywords.push_back(std::move(w));
    }
    return true;
}

}  // namespace vordad
