// The schema as the catalog requests read it from PostgreSQL's catalogs.
#include <string>
#include <vector>

#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using Step = vordad::BackendStatement::Step;
using vordad::Value;

// Builds two tables, a view and an index, then reads them back through the backend's Tables,
// Columns and Indexes calls.
class PgSchema : public PgBackendTest {};

TEST_F(PgSchema, TablesColumnsAndIndexesFromTheSystemCatalogs) {
    Exec("CREATE TABLE items (id int4 PRIMARY KEY, name varchar(30) NOT NULL, price numeric(8,2), b bytea)");
    Exec("CREATE TABLE item_x (k int8)");
    Exec("CREATE VIEW cheap AS SELECT id FROM items WHERE price < 1");
    Exec("CREATE UNIQUE INDEX items_name ON items (name DESC, lower(name))");
    vordad::ServerError error;
    std::vector<vordad::SchemaTable> tables;
    ASSERT_TRUE(db_->Tables({}, "%", tables, error)) << error.text;
    // The two tables and the view. Neither items_name nor the primary key's index is listed as a
    // table.
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].name, "cheap");
    EXPECT_EQ(tables[0].type, "VIEW");
    EXPECT_EQ(tables[2].type, "TABLE");
    tables.clear();
    // Case does not matter; '_' is any one character unless escaped.
    ASSERT_TRUE(db_->Tables({}, "ITEM_", tables, error));
    // Only items matches: its fifth and last character stands for the underscore, while item_x has
    // six.
    EXPECT_EQ(tables.size(), 1u);
    tables.clear();
    // The pattern that arrives is item\_%, so the underscore is literal: items fails at its fifth
    // character and item_x matches.
    ASSERT_TRUE(db_->Tables({}, "item\\_%", tables, error));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].name, "item_x");
    tables.clear();
    // A pattern is a parameter, never SQL.
    ASSERT_TRUE(db_->Tables({}, "x' OR '1'='1", tables, error));
    EXPECT_TRUE(tables.empty());

    std::vector<vordad::SchemaColumn> columns;
    ASSERT_TRUE(db_->Columns({}, "items", "%", columns, error)) << error.text;
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].name, "id");
    EXPECT_EQ(columns[0].declared, "INTEGER");
    // Key positions count from 1; 0, as for price below, means the column is not in the primary
    // key.
    EXPECT_EQ(columns[0].keyPosition, 1u);
    EXPECT_TRUE(columns[0].notNull);
    EXPECT_EQ(columns[1].declared, "VARCHAR(30)");
    EXPECT_EQ(columns[2].declared, "NUMERIC(8,2)");
    EXPECT_FALSE(columns[2].notNull);
    EXPECT_EQ(columns[2].keyPosition, 0u);
    EXPECT_EQ(columns[3].declared, "LONGVARBINARY");

    std::vector<vordad::SchemaIndex> indexes;
    // The upper-case name finds the table created as items, so case does not matter here either.
    ASSERT_TRUE(db_->Indexes("", "ITEMS", indexes, error)) << error.text;
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].name, "items_name");
    EXPECT_TRUE(indexes[0].unique);
    ASSERT_EQ(indexes[0].columns.size(), 2u);
    EXPECT_EQ(indexes[0].columns[0], "name");
    EXPECT_TRUE(indexes[0].descending[0]);
    EXPECT_EQ(indexes[0].columns[1], "") << "an expression has no column";
    // The index PostgreSQL itself makes for the primary key, under the name it derives from the
    // table's.
    EXPECT_EQ(indexes[1].name, "items_pkey");
    EXPECT_EQ(indexes[1].columns, std::vector<std::string>{"id"});
}

}  // namespace
}  // namespace vtest
