// vordad's catalogs, server-facts and describe-param requests through the
// protocol codec, on SQLite: the keys SQLite's own declarations leave to
// resolve, and requests for what does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"
#include "wire/messages.h"
#include "wire/server_facts.h"

namespace vtest {
namespace {

// Each test gets two related tables and one statement, id_, on which the helpers send a catalog
// request and read back its rows. A helper returns the whole ResultRows, so a test can check the
// return code before it trusts the columns.
class ServerExtensions : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // A key naming no columns references the primary key; one names its
        // table in another case; one references a table that is gone.
        Exec("CREATE TABLE parent (a INTEGER, b TEXT, PRIMARY KEY (a, b))");
        // SQLite does not check at CREATE TABLE that a referenced table exists, so the key to
        // missing is accepted and stays unresolved for the catalog request to report.
        Exec(
            "CREATE TABLE child (x INTEGER, y TEXT, z INTEGER,"
            " FOREIGN KEY (x, y) REFERENCES PARENT ON UPDATE CASCADE ON DELETE SET NULL,"
            " FOREIGN KEY (z) REFERENCES missing(id) ON DELETE SET DEFAULT)");
        id_ = client_.AllocStatement();
    }
    // An empty name leaves that side open: ("", "child") asks for the keys child declares,
    // ("parent", "") for the keys that point at parent. Leaving both empty is refused.
    ResultRows ForeignKeys(const std::string& primary, const std::string& foreign) {
        vordo::ForeignKeysRequest r;
        r.statementId()->value = id_;
        SetText(r.tableName()->value, primary);
        SetText(r.fkTableName()->value, foreign);
        return ReadResult(client_, r, id_);
    }
    // The empty default owner restricts nothing; a named owner matches no table on this engine.
    ResultRows PrimaryKeys(const std::string& table, const std::string& owner = "") {
        vordo::PrimaryKeysRequest r;
        r.statementId()->value = id_;
        SetText(r.tableOwner()->value, owner);
        SetText(r.tableName()->value, table);
        return ReadResult(client_, r, id_);
    }
    uint32_t id_ = 0;
};

TEST_F(ServerExtensions, KeysAsTheEngineDeclaresThem) {
    // The table was created as parent, so this also checks that the lookup ignores case.
    ResultRows pk = PrimaryKeys("Parent");
    ASSERT_EQ(pk.returnCode, 0);
    EXPECT_EQ(pk.Column("COLUMN_NAME"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pk.Column("KEY_SEQ"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(pk.Column("PK_NAME"), (std::vector<std::string>{"NULL", "NULL"})) << "SQLite names no key";
    EXPECT_TRUE(PrimaryKeys("parent", "someone").rows.empty()) << "the engine has no owners";

    ResultRows fk = ForeignKeys("", "child");
    ASSERT_EQ(fk.returnCode, 0);
    EXPECT_EQ(fk.names.size(), 13u);
    // By referenced table: the missing one as the key names it, then parent.
    EXPECT_EQ(fk.Column("PKTABLE_NAME"), (std::vector<std::string>{"missing", "parent", "parent"}));
    // The key on (x, y) names no columns of its own, so a and b must come from parent's primary
    // key, paired by position: x with a, y with b. The other key names id itself, and that is
    // reported although its table is gone.
    EXPECT_EQ(fk.Column("PKCOLUMN_NAME"), (std::vector<std::string>{"id", "a", "b"}));
    EXPECT_EQ(fk.Column("FKCOLUMN_NAME"), (std::vector<std::string>{"z", "x", "y"}));
    // The sequence starts again at 1 with each key: z is alone in the first, x and y are 1 and 2
    // of the second.
    EXPECT_EQ(fk.Column("KEY_SEQ"), (std::vector<std::string>{"1", "1", "2"}));
    // The key on z declares no ON UPDATE and reports 1; CASCADE reports 0, repeated on both rows
    // of the two-column key.
    EXPECT_EQ(fk.Column("UPDATE_RULE"), (std::vector<std::string>{"1", "0", "0"}));
    // SET DEFAULT is reported as NULL instead of a number, and SET NULL as 2.
    EXPECT_EQ(fk.Column("DELETE_RULE"), (std::vector<std::string>{"NULL", "2", "2"}));

    // One key of two columns makes two rows. With both names given, both must match, and parent
    // declares no key to itself.
    EXPECT_EQ(ForeignKeys("parent", "").rows.size(), 2u);
    EXPECT_EQ(ForeignKeys("parent", "parent").rows.size(), 0u);
    ResultRows neither = ForeignKeys("", "");
    EXPECT_EQ(neither.returnCode, -1);
    EXPECT_EQ(client_.Error(id_).sqlstate, "S1009");
}

TEST_F(ServerExtensions, DescribeParamTellsNothingItDoesNotKnow) {
    // The reply is read into the request object itself, so the type is taken from r only after
    // Exchange has returned.
    auto describe = [&](uint32_t id, int16_t number) {
        vordo::DescribeParamRequest r;
        r.statementId()->value = id;
        r.columnNumber()->value = number;
        int rc = client_.Exchange(r);
        return std::make_pair(rc, r.sqlDataType()->value);
    };
    // No statement of that number: refused; a statement with nothing
    // prepared, a number out of range, SQLite's markers: type 0.
    EXPECT_EQ(describe(999, 1).first, -1);
    // The record is kept under the number the client sent, even though no such statement exists.
    EXPECT_EQ(client_.Error(999).sqlstate, "S1000");
    // This has to come before the prepare below, while id_ still has no SQL text.
    EXPECT_EQ(describe(id_, 1), std::make_pair(0, 0));
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id_;
    SetText(prepare.statement()->value, "SELECT * FROM parent WHERE a = ?");
    ASSERT_EQ(client_.Exchange(prepare), 0);
    // The prepared text has one marker, so only 1 names a real one. The others lie below, just
    // above and at the top of the int16_t range, and they get the same answer as the real one.
    for (int16_t n : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{2}, int16_t{32767}})
        EXPECT_EQ(describe(id_, n), std::make_pair(0, 0)) << n;
}

TEST_F(ServerExtensions, FactsAreAWellFormedListOfTheEngine) {
    vordo::ServerFactsRequest r;
    ASSERT_EQ(client_.Exchange(r), 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.serverFacts()->Text());
    uint32_t length = r.serverFacts()->Length();
    uint32_t offset = 0;
    vordo::FactView fact;
    std::vector<uint16_t> items;
    std::string name, keywords;
    // ReadFact moves offset past each fact it reads, so the loop ends both at the end of the list
    // and at bytes it cannot read. The check of offset against length afterwards tells the two
    // apart.
    while (vordo::ReadFact(bytes, length, offset, fact)) {
        items.push_back(fact.item);
        if (fact.item == 17)
            name.assign(fact.text, fact.length);
        if (fact.item == 89)
            keywords.assign(fact.text, fact.length);
        if (fact.item == 46) {
            EXPECT_EQ(fact.number, 2u);
        }
    }
    EXPECT_EQ(offset, length) << "every byte is a fact";
    EXPECT_EQ(name, "SQLite");
    EXPECT_NE(keywords.find("PRAGMA"), std::string::npos) << keywords;
    // The added commas let the first and last words match as whole words too: "ABORT,SELECT"
    // becomes ",ABORT,SELECT,", while a longer word that merely contains SELECT is not found.
    EXPECT_EQ(("," + keywords + ",").find(",SELECT,"), std::string::npos) << "ODBC's own words are left out";
    EXPECT_GE(items.size(), 20u);
}

}  // namespace
}  // namespace vtest
