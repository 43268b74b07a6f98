// The --init script: read whole, or refused with the same record on both
// engines when it cannot be read, before anything of it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/init_script.h"
#include "backends/sqlite/sqlite_backend.h"
#include "support/files.h"

namespace vtest {
namespace {

TEST(InitScript, IsReadWholeAtAnySize) {
    TempDir dir;
    // Around the reader's 64 KiB buffer: a last read that is full or empty.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{3 * 65536 + 5}}) {
        SCOPED_TRACE(size);
        std::string text;
        for (size_t i = 0; i < size; ++i)
            text += static_cast<char>('a' + i % 26);
        std::string path = dir.File("init.sql");
        WriteFile(path, text);
        std::string read = "left over";
        vordad::ServerError error;
        ASSERT_TRUE(vordad::ReadInitScript(path, read, error)) << error.text;
        EXPECT_EQ(read, text);
    }
}

TEST(InitScript, AScriptThatCannotBeReadIsRefusedAndNothingRuns) {
    TempDir dir;
    WriteFile(dir.File("script.sql"), "CREATE TABLE t (k INTEGER);");
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"a missing file", dir.File("missing.sql")},
        {"a directory", dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        vordad::ServerError error;
        EXPECT_FALSE(vordad::ReadInitScript(c.path, text, error));
        EXPECT_EQ(error.sqlstate, "S1000");
        EXPECT_EQ(error.text, "cannot read the script " + c.path);

        // The engine refuses to start, with the same record.
        std::string database = dir.File(std::string(c.what == cases[0].what ? "missing" : "directory") + ".db");
        vordad::SqliteBackend backend(vordad::SqliteSettings{database, 5000, c.path});
        vordad::ServerError refused;
        EXPECT_FALSE(backend.Initialise(refused));
        EXPECT_EQ(refused.text, error.text);
    }
    // The same engine with a script it can read runs it.
    vordad::SqliteBackend backend(vordad::SqliteSettings{dir.File("read.db"), 5000, dir.File("script.sql")});
    vordad::ServerError error;
    ASSERT_TRUE(backend.Initialise(error)) << error.text;
    auto db = backend.Connect(error);
    ASSERT_TRUE(db) << error.text;
    std::vector<vordad::SchemaTable> tables;
    ASSERT_TRUE(db->Tables({}, "t", tables, error)) << error.text;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "t");
}

}  // namespace
}  // namespace vtest
