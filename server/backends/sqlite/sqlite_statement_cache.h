// The compiled statements a session ran last, by their exact text, so that
// running a text again skips SQLite's compiler. A statement taken out is
// its taker's alone until given back: two cursors on one text never share
// one compiled statement.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "values/column_type.h"

namespace vordad {

class SqliteStatementCache {
public:
    // A compiled statement and the schema generation (below) at which it
    // was known to match the schema.
    struct Compiled {
        sqlite3_stmt* stmt = nullptr;
        uint64_t schema = kUnknownSchema;
        // Its columns as last described, good while SQLite has not compiled
        // it again (its count of re-prepares is still describedAt).
        std::vector<ColumnType> columns;
        std::vector<bool> typed;      // described by the declared type, not by a value
        std::vector<uint32_t> padTo;  // the characters a CHAR column's texts are padded to; 0: none
        int describedAt = -1;
    };
    static constexpr uint64_t kUnknownSchema = UINT64_MAX;

    explicit SqliteStatementCache(sqlite3* db) : db_(db) {}
    ~SqliteStatementCache() { Clear(); }
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    // The idle statement of this text, removed from the cache; a null
    // statement when there is none.
    Compiled Take(const std::string& text);
    // Keeps a statement its taker is done with, reset and without values;
    // the least recently given beyond the limit is finalized.
    void Give(const std::string& text, Compiled&& compiled);

    // A number that changes whenever the connection's schema may have
    // changed since it was last asked, by this session or another:
    // kUnknownSchema when it cannot be read. Reading it costs a short
    // read transaction; it also brings the connection's own picture of the
    // schema up to date, so that a statement compiled next matches it.
    uint64_t Schema();
    // The number as last read, without reading it again.
    uint64_t LastSchema() const { return lastSchema_; }

    // Finalizes every statement kept, before the connection closes.
    void Clear();

    // Few enough to finalize cheaply, enough for the texts an application
    // alternates between. A long text is rarely run twice and its compiled
    // form holds its literals: it is not kept.
    static constexpr size_t kEntries = 8;
    static constexpr size_t kLongestText = 4096;

private:
    struct Entry {
        std::string text;
        Compiled compiled;
    };

    sqlite3* db_;
    std::vector<Entry> entries_;  // the most recently given last
    // SQLite re-prepares this statement each time it finds the schema
    // changed under it; the count of those is the schema generation.
    sqlite3_stmt* probe_ = nullptr;
    uint64_t lastSchema_ = kUnknownSchema;
};

}  // namespace vordad
