// What a client's SQL may do to more than its own session. SQLite lets any
// statement change settings of the shared file (writable_schema,
// journal_mode), of the whole process (temp_store_directory, heap limits)
// or of vordad's own session state (query_only is the read-only access
// mode), and a few functions reveal or set the library's pointers. The
// guard refuses those while it compiles a client's statement; vordad's own
// statements run inside an Internal scope and are not checked. (No
// database can be attached at all: SqliteConnection sets that limit.)
#pragma once

#include <sqlite3.h>

#include <string>

namespace vordad {

class SqliteGuard {
public:
    // Installs the check on db, which must outlive nothing of this guard.
    void Install(sqlite3* db);

    // While one lives, every statement compiled is vordad's own.
    class Internal {
    public:
        explicit Internal(SqliteGuard& guard) : guard_(guard), was_(guard.internal_) { guard_.internal_ = true; }
        ~Internal() { guard_.internal_ = was_; }
        Internal(const Internal&) = delete;
        Internal& operator=(const Internal&) = delete;

    private:
        SqliteGuard& guard_;
        bool was_;
    };

    // What the last refusal was, as the client wrote it ("PRAGMA
    // writable_schema", "the function fts3_tokenizer"); empty when the last
    // compile refused nothing. Cleared by Forget.
    const std::string& Refused() const { return refused_; }
    void Forget() { refused_.clear(); }

    // Whether a pragma with (value non-null) or without a value may run
    // in a client's statement.
    static bool PragmaAllowed(const char* name, const char* value);
    static bool FunctionAllowed(const char* name);

private:
    static int Check(void* self, int action, const char* a, const char* b, const char* database, const char* trigger);

    bool internal_ = false;
    std::string refused_;
};

}  // namespace vordad
