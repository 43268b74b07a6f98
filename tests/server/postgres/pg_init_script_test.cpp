// The --init script on PostgreSQL: one that cannot be read stops the
// start with the record SQLite gives (init_script_test.cpp); one that can
// runs on a database without tables.
#include <string>
#include <vector>

#include "postgres/pg_fixture.h"
#include "support/files.h"

namespace vtest {
namespace {

TEST_F(PgBackendTest, TheInitScriptRunsOrItsReadingStopsTheStart) {
    TempDir dir;
    WriteFile(dir.File("script.sql"), "CREATE TABLE from_script (k int4);");
    for (const std::string& path : {dir.File("missing.sql"), dir.path()}) {
        SCOPED_TRACE(path);
        vordad::PostgresBackend backend(vordad::PostgresSettings{conninfo_, path});
        vordad::ServerError error;
        EXPECT_FALSE(backend.Initialise(error));
        EXPECT_EQ(error.text, "cannot read the script " + path);
    }
    vordad::PostgresBackend backend(vordad::PostgresSettings{conninfo_, dir.File("script.sql")});
    vordad::ServerError error;
    ASSERT_TRUE(backend.Initialise(error)) << error.text;
    std::vector<vordad::SchemaTable> tables;
    ASSERT_TRUE(db_->Tables({}, "from_script", tables, error)) << error.text;
    EXPECT_EQ(tables.size(), 1u);
}

}  // namespace
}  // namespace vtest
