// PostgreSQL's schemas as the catalog results' owners: tables of one name in
// two schemas, owner arguments null, empty, a name and a pattern, as vordad
// answers the catalog requests.
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "postgres/pg_fixture.h"

namespace vtest {
namespace {

using vordad::CatalogArg;
using vordad::CatalogNames;
using Step = vordad::BackendStatement::Step;

// nullopt: a null argument of a client that marks them.
CatalogArg Arg(const std::optional<std::string>& text) {
    CatalogArg a;
    a.null = !text;
    a.text = text.value_or("");
    return a;
}

class PgCatalogOwners : public PgBackendTest {
protected:
    void SetUp() override {
        PgBackendTest::SetUp();
        if (HasFatalFailure())
            return;
        Exec("CREATE SCHEMA sales");
        Exec("CREATE TABLE public.items (id int4 PRIMARY KEY, name text)");
        Exec("CREATE TABLE sales.items (sku int8 PRIMARY KEY, price numeric(8,2), qty int4)");
        Exec("CREATE TABLE sales.orders (no int4 PRIMARY KEY, sku int8 REFERENCES sales.items)");
    }

    // Owner and table of each row of a result.
    static std::vector<std::string> Rows(vordad::CatalogResult r, int owner = 1, int name = 2) {
        std::vector<std::string> rows;
        vordad::ServerError error;
        EXPECT_TRUE(r && r->Execute({}, error)) << error.text;
        while (r && r->Next(error) == Step::Row) {
            vordad::Value o = r->ColumnValue(owner);
            rows.push_back((o.IsNull() ? std::string("NULL") : o.bytes) + "." + r->ColumnValue(name).bytes);
        }
        return rows;
    }
    std::vector<std::string> Tables(const std::optional<std::string>& owner, const std::optional<std::string>& table,
                                    const std::optional<std::string>& qualifier = std::nullopt) {
        vordad::ServerError error;
        CatalogNames names{Arg(qualifier), Arg(owner), Arg(table)};
        return Rows(vordad::TablesResult(*db_, names, Arg("TABLE"), error));
    }
};

using Strings = std::vector<std::string>;
const std::optional<std::string> kNull;

TEST_F(PgCatalogOwners, TheOwnerArgumentSelectsSchemas) {
    struct Case {
        const char* what;
        std::optional<std::string> owner, table;
        Strings rows;
    } cases[] = {
        {"null: every schema", kNull, kNull, {"public.items", "sales.items", "sales.orders"}},
        {"empty: no object lacks a schema", std::string(""), kNull, {}},
        {"a name", std::string("public"), kNull, {"public.items"}},
        {"any case", std::string("SALES"), std::string("items"), {"sales.items"}},
        {"a pattern", std::string("s_l%"), kNull, {"sales.items", "sales.orders"}},
        {"all %", std::string("%"), std::string("items"), {"public.items", "sales.items"}},
        {"no such schema", std::string("nobody"), kNull, {}},
        {"the system schemas only when named",
         std::string("pg_catalog"),
         std::string("pg_class"),
         {"pg_catalog.pg_class"}},
        {"a quote is a name, not SQL", std::string("x' OR '1'='1"), kNull, {}},
        {"an empty table pattern: no name", kNull, std::string(""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Tables(c.owner, c.table), c.rows);
    }
    // The system schemas stay out of a null owner's tables.
    EXPECT_TRUE(Tables(kNull, std::string("pg_class")).empty());
}

TEST_F(PgCatalogOwners, AnUnmarkedEmptyOwnerMatchesAllAsBefore) {
    CatalogArg empty;
    empty.unmarked = true;
    vordad::ServerError error;
    EXPECT_EQ(Rows(vordad::TablesResult(*db_, {empty, empty, Arg("items")}, empty, error)),
              (Strings{"public.items", "sales.items"}));
}

TEST_F(PgCatalogOwners, TheOwnersEnumerationListsTheSchemas) {
    vordad::ServerError error;
    CatalogNames names{Arg(""), Arg("%"), Arg("")};
    vordad::CatalogResult r = vordad::TablesResult(*db_, names, Arg(""), error);
    EXPECT_EQ(Rows(std::move(r), 1, 1), (Strings{"public.public", "sales.sales"}));
}

TEST_F(PgCatalogOwners, ColumnsKeysAndIndexesCarryTheirSchema) {
    vordad::ServerError error;
    EXPECT_EQ(Rows(vordad::ColumnsResult(*db_, {Arg(kNull), Arg("sales"), Arg("items")}, Arg(kNull), error), 1, 3),
              (Strings{"sales.sku", "sales.price", "sales.qty"}));
    EXPECT_EQ(Rows(vordad::ColumnsResult(*db_, {Arg(kNull), Arg(kNull), Arg("items")}, Arg("id"), error), 1, 3),
              (Strings{"public.id"}));
    // A table named without its owner is the one the search path finds.
    EXPECT_EQ(Rows(vordad::PrimaryKeysResult(*db_, {Arg(kNull), Arg(kNull), Arg("items")}, error), 1, 3),
              (Strings{"public.id"}));
    EXPECT_EQ(Rows(vordad::PrimaryKeysResult(*db_, {Arg(kNull), Arg("sales"), Arg("items")}, error), 1, 3),
              (Strings{"sales.sku"}));
    EXPECT_TRUE(Rows(vordad::PrimaryKeysResult(*db_, {Arg(kNull), Arg(""), Arg("items")}, error)).empty());
    // Off the search path, the schema of that name.
    EXPECT_EQ(Rows(vordad::StatisticsResult(*db_, {Arg(kNull), Arg(kNull), Arg("orders")}, 1, 0, error)).front(),
              "sales.orders");
    // The foreign key between the two sales tables, each side's owner.
    EXPECT_EQ(Rows(vordad::ForeignKeysResult(*db_, {Arg(kNull), Arg("sales"), Arg("items")},
                                             {Arg(kNull), Arg(kNull), Arg(kNull)}, error),
                   5, 6),
              (Strings{"sales.orders"}));
    EXPECT_TRUE(Rows(vordad::ForeignKeysResult(*db_, {Arg(kNull), Arg(kNull), Arg("items")},
                                               {Arg(kNull), Arg(kNull), Arg(kNull)}, error),
                     5, 6)
                    .empty());
}

}  // namespace
}  // namespace vtest
