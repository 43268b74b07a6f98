// What a client's SQL may change beyond its own session on SQLite: the
// guard's table, and its refusals and permissions on a real vordad, which
// every later session must find unharmed.
#include <gtest/gtest.h>

#include <string>

#include "backends/sqlite/sqlite_guard.h"
#include "client/fixture.h"
#include "client/result_rows.h"

namespace vtest {
namespace {

using vordad::SqliteGuard;
using Strings = std::vector<std::string>;

TEST(SqliteGuard, PragmasByNameAndValue) {
    struct Case {
        const char* name;
        const char* value;
        bool allowed;
    } cases[] = {
        {"journal_mode", nullptr, true},
        {"journal_mode", "OFF", false},
        {"writable_schema", nullptr, true},
        {"writable_schema", "ON", false},
        {"query_only", nullptr, true},
        {"query_only", "0", false},
        {"cache_size", nullptr, true},
        {"cache_size", "-10000000", false},
        {"table_info", "t", true},
        {"TABLE_INFO", "t", true},
        {"integrity_check", nullptr, true},
        {"recursive_triggers", "1", true},
        {"temp_store_directory", "'/x'", false},
        {"temp_store_directory", nullptr, false},
        {"soft_heap_limit", "1", false},
        {"wal_checkpoint", "TRUNCATE", true},
        {"no_such_pragma", nullptr, false},
        {nullptr, nullptr, false},
    };
    // Streaming a null const char* is undefined, so the message puts words in place of a null name
    // or value.
    for (const Case& c : cases)
        EXPECT_EQ(SqliteGuard::PragmaAllowed(c.name, c.value), c.allowed)
            << (c.name ? c.name : "(null)") << " " << (c.value ? c.value : "(no value)");
    EXPECT_FALSE(SqliteGuard::FunctionAllowed("fts3_tokenizer"));
    // SQLite finds functions without regard to case, so the guard has to refuse the capitals as
    // well.
    EXPECT_FALSE(SqliteGuard::FunctionAllowed("LOAD_EXTENSION"));
    EXPECT_TRUE(SqliteGuard::FunctionAllowed("upper"));
}

class SqliteGuardQueries : public ServerFixture {
protected:
    // Runs sql on a statement of its own and returns its rows as text, with one entry in types for
    // each result column. The rows are copied out before the statement is freed, so no cursor
    // stays open into the next query.
    std::vector<Strings> Rows(const std::string& sql, const std::vector<int>& types) {
        uint32_t id = client_.AllocStatement();
        EXPECT_EQ(client_.ExecDirect(id, sql), 0) << sql << ": " << client_.Error(id).text;
        std::vector<Strings> rows = FetchRows(client_, id, types);
        client_.FreeStatement(id, 1);
        return rows;
    }
};

// The refusals come first and the permitted queries after them on the same session, so the test
// also shows that a refusal leaves the session usable. The last part reads the table from a second
// session.
TEST_F(SqliteGuardQueries, SharedSettingsAreRefusedAndStayAsTheyWere) {
    Exec("CREATE TABLE t (a INTEGER)");
    const char* refused[] = {
        "PRAGMA writable_schema = ON", "PRAGMA journal_mode = OFF",     "PRAGMA temp_store_directory = '/tmp'",
        "PRAGMA query_only = 0",       "PRAGMA cache_size = -10000000", "SELECT fts3_tokenizer('simple')",
    };
    for (const char* sql : refused) {
        uint32_t id = client_.AllocStatement();
        EXPECT_EQ(client_.ExecDirect(id, sql), -1) << sql;
        // The record is fetched before the statement is freed, because it is looked up by the
        // statement's id.
        ServerRecord record = client_.Error(id);
        EXPECT_EQ(record.sqlstate, "37000") << sql;
        EXPECT_NE(record.text.find("is refused"), std::string::npos) << sql << ": " << record.text;
        client_.FreeStatement(id, 1);
    }
    // Reading settings, the session's own behaviour and the schema queries stay open.
    EXPECT_EQ(Rows("PRAGMA journal_mode", {12}), (std::vector<Strings>{{"wal"}}));
    EXPECT_EQ(Rows("SELECT name FROM pragma_table_info('t')", {12}), (std::vector<Strings>{{"a"}}));
    Exec("PRAGMA recursive_triggers = 1");
    Exec("INSERT INTO t VALUES (1)");

    // A new session finds the file as it was.
    TestClient other;
    // This connects to the same server while the first session is still open, so the row inserted
    // above must be visible across sessions.
    ASSERT_TRUE(other.Start(server_->Port()));
    uint32_t id = other.AllocStatement();
    ASSERT_EQ(other.ExecDirect(id, "SELECT a FROM t"), 0) << other.Error(id).text;
    EXPECT_EQ(FetchRows(other, id, {4}), (std::vector<Strings>{{"1"}}));
}

}  // namespace
}  // namespace vtest
