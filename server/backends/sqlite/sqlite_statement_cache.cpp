#include "backends/sqlite/sqlite_statement_cache.h"

#include <utility>

namespace vordad {

void SqliteStatementCache::Clear() {
    for (Entry& e : entries_)
        sqlite3_finalize(e.compiled.stmt);
    entries_.clear();
    sqlite3_finalize(probe_);
    probe_ = nullptr;
    lastSchema_ = kUnknownSchema;
}

SqliteStatementCache::Compiled SqliteStatementCache::Take(const std::string& text) {
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].text == text) {
            Compiled found = std::move(entries_[i].compiled);
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            return found;
        }
    }
    return Compiled();
}

void SqliteStatementCache::Give(const std::string& text, Compiled&& compiled) {
    if (!compiled.stmt)
        return;
    if (text.size() > kLongestText) {
        sqlite3_finalize(compiled.stmt);
        return;
    }
    // Ends any cursor and frees the values bound: an idle statement holds
    // no read transaction and no parameter data.
    sqlite3_reset(compiled.stmt);
    sqlite3_clear_bindings(compiled.stmt);
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].text == text) {  // a second cursor's copy: keep the newer
            sqlite3_finalize(entries_[i].compiled.stmt);
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (entries_.size() >= kEntries) {
        sqlite3_finalize(entries_.front().compiled.stmt);
        entries_.erase(entries_.begin());
    }
    try {
        entries_.push_back(Entry{text, std::move(compiled)});
    } catch (...) {  // out of memory: the statement is not kept, but not lost
        sqlite3_finalize(compiled.stmt);
    }
}

uint64_t SqliteStatementCache::Schema() {
    lastSchema_ = kUnknownSchema;
    // Reading the schema table makes SQLite compare the schema cookie with
    // the one this statement was compiled at.
    if (!probe_ && sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema LIMIT 0", -1, &probe_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(probe_);
        probe_ = nullptr;
        return lastSchema_;
    }
    int rc = sqlite3_step(probe_);
    sqlite3_reset(probe_);
    if (rc == SQLITE_DONE)
        lastSchema_ = static_cast<uint64_t>(sqlite3_stmt_status(probe_, SQLITE_STMTSTATUS_REPREPARE, 0));
    return lastSchema_;
}

}  // namespace vordad
