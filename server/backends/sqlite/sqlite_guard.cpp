#include "backends/sqlite/sqlite_guard.h"

#include <strings.h>

namespace vordad {

namespace {

bool In(const char* name, const char* const* list) {
    for (; *list; ++list)
        if (strcasecmp(name, *list) == 0)
            return true;
    return false;
}

// Read without a value; with a value they would change the file, the
// process or state vordad keeps (query_only is the access mode).
// clang-format off
constexpr const char* kReadOnly[] = {
    "application_id", "auto_vacuum", "automatic_index", "busy_timeout", "cache_size", "cache_spill",
    "cell_size_check", "checkpoint_fullfsync", "compile_options", "data_version", "encoding", "foreign_keys",
    "freelist_count", "fullfsync", "hard_heap_limit", "journal_mode", "journal_size_limit", "legacy_alter_table",
    "locking_mode", "max_page_count", "mmap_size", "page_count", "page_size", "query_only", "read_uncommitted",
    "schema_version", "secure_delete", "soft_heap_limit", "synchronous", "temp_store", "threads",
    "trusted_schema", "user_version", "wal_autocheckpoint", "writable_schema", nullptr};
// Queries whose value names what to read (a table, an index), and the
// checkpoint, which moves committed pages into the file and changes no
// setting.
constexpr const char* kQueries[] = {
    "collation_list", "database_list", "foreign_key_check", "foreign_key_list", "function_list", "index_info",
    "index_list", "index_xinfo", "integrity_check", "module_list", "pragma_list", "quick_check", "table_info",
    "table_list", "table_xinfo", "wal_checkpoint", nullptr};
// The session's own behaviour, with or without a value.
constexpr const char* kSessionOwn[] = {
    "case_sensitive_like", "defer_foreign_keys", "recursive_triggers", "reverse_unordered_selects", nullptr};
// fts3_tokenizer reveals and sets the library's pointers; load_extension
// would run any library's code in the server.
constexpr const char* kRefusedFunctions[] = {"fts3_tokenizer", "load_extension", nullptr};
// clang-format on

}  // namespace

bool SqliteGuard::PragmaAllowed(const char* name, const char* value) {
    if (!name)
        return false;
    if (In(name, kQueries) || In(name, kSessionOwn))
        return true;
    return !value && In(name, kReadOnly);
}

bool SqliteGuard::FunctionAllowed(const char* name) { return !name || !In(name, kRefusedFunctions); }

void SqliteGuard::Install(sqlite3* db) { sqlite3_set_authorizer(db, &SqliteGuard::Check, this); }

int SqliteGuard::Check(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* guard = static_cast<SqliteGuard*>(self);
    if (guard->internal_)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_PRAGMA:
        if (PragmaAllowed(a, b))
            return SQLITE_OK;
        guard->refused_ = std::string("PRAGMA ") + (a ? a : "") + (b ? " with a value" : "");
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        if (FunctionAllowed(b))
            return SQLITE_OK;
        guard->refused_ = std::string("the function ") + b;
        return SQLITE_DENY;
    default: return SQLITE_OK;
    }
}

}  // namespace vordad
