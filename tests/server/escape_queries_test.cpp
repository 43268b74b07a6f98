// Escape clauses on a real vordad on SQLite: statements with them run by
// every path (direct, prepared with markers, the long text request), the
// statement's SQL_NOSCAN leaves the text to the engine, malformed clauses
// fail with their record, and the native-sql request answers the text the
// engine would be given. The translations themselves are in
// escape_clauses_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"
#include "wire/messages.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

class EscapeQueries : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        Exec("CREATE TABLE people (id INTEGER, name VARCHAR(20), born DATE)");
        Exec("CREATE TABLE pets (owner INTEGER, pet VARCHAR(20))");
        Exec("INSERT INTO people VALUES (1, 'ann_a', '1990-05-06'), (2, 'bob', '2001-12-31'), (3, 'cy%', NULL)");
        Exec("INSERT INTO pets VALUES (1, 'cat'), (1, 'dog')");
    }

    // Direct execution of sql on a new statement, its rows or its record.
    ResultRows Query(const std::string& sql, ServerRecord* failure = nullptr, bool noscan = false) {
        uint32_t id = client_.AllocStatement();
        if (noscan) {
            vordo::NoscanRequest option;
            option.statementId()->value = id;
            option.noscanOption()->value = 1;
            EXPECT_EQ(client_.Exchange(option), 0);
        }
        vordo::ExecDirectRequest run;
        run.statementId()->value = id;
        SetText(run.statement()->value, sql);
        ResultRows result = ReadResult(client_, run, id);
        if (result.returnCode != 0 && failure)
            *failure = client_.Error(id);
        EXPECT_EQ(client_.FreeStatement(id, 1), 0);
        return result;
    }

    // The native-sql request's answer, or the record of its failure.
    std::string Native(const std::string& sql) {
        vordo::NativeSqlRequest request;
        EXPECT_TRUE(request.longStatement()->Set(sql.data(), static_cast<uint32_t>(sql.size())));
        if (client_.Exchange(request) != 0) {
            ServerRecord r = client_.Error(0);
            return r.sqlstate + " " + r.text;
        }
        const vordo::LongStringElement& out = *request.nativeStatement();
        return std::string(out.Text(), out.Length());
    }
};

TEST_F(EscapeQueries, TranslatedStatementsRunOnTheEngine) {
    struct Case {
        const char* sql;
        Rows rows;
    };
    const Case cases[] = {
        {"SELECT id FROM people WHERE born = {d '1990-05-06'}", {{"1"}}},
        {"SELECT {fn UCASE(name)}, {fn YEAR(born)} || '', {fn DAYNAME(born)} FROM people WHERE id = 2",
         {{"BOB", "2001", "Monday"}}},
        {"SELECT name, pet FROM {oj people LEFT OUTER JOIN pets ON people.id = pets.owner} ORDER BY id, pet",
         {{"ann_a", "cat"}, {"ann_a", "dog"}, {"bob", "NULL"}, {"cy%", "NULL"}}},
        {"SELECT id FROM people WHERE name LIKE 'cy!%' {escape '!'}", {{"3"}}},
        {"SELECT id FROM people WHERE name LIKE '%!_%' {escape '!'}", {{"1"}}},
        {"SELECT {fn CONCAT({fn LCASE('A')}, {fn SUBSTRING(name, 1, 2)})} FROM people WHERE id = 1", {{"aan"}}},
        {"SELECT '{fn UCASE(x)}', \"name\" FROM people WHERE id = 1 -- {oj\n", {{"{fn UCASE(x)}", "ann_a"}}},
        {"SELECT ({fn CONVERT('12', SQL_INTEGER)} + 1) || '', {fn IFNULL(born, 'none')} FROM people WHERE id = 3",
         {{"13", "none"}}},
    };
    for (const Case& c : cases) {
        ServerRecord failure;
        ResultRows r = Query(c.sql, &failure);
        ASSERT_EQ(r.returnCode, 0) << c.sql << ": " << failure.sqlstate << " " << failure.text;
        EXPECT_EQ(r.rows, c.rows) << c.sql;
    }
}

TEST_F(EscapeQueries, MarkersKeepTheirParametersWhenAFunctionReordersItsArguments) {
    uint32_t id = client_.AllocStatement();
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id;
    SetText(prepare.statement()->value, "SELECT ?, {fn LOCATE(?, ?)}, {fn RIGHT(?, 2)}");
    ResultRows described = ReadResult(client_, prepare, id);
    ASSERT_EQ(described.returnCode, 0) << client_.Error(id).text;
    vordo::ExecuteRequest execute;
    execute.statementId()->value = id;
    AddParameter(execute, 1, 12, std::string("first\0", 6));
    AddParameter(execute, 2, 12, std::string("c\0", 2));
    AddParameter(execute, 3, 12, std::string("abcd\0", 5));
    AddParameter(execute, 4, 12, std::string("wxyz\0", 5));
    ASSERT_EQ(client_.Exchange(execute), 0) << client_.Error(id).text;
    EXPECT_EQ(FetchRows(client_, id, described.types), (Rows{{"first", "3", "yz"}}));
}

TEST_F(EscapeQueries, TheLongTextRequestIsTranslatedToo) {
    std::string text = "SELECT {fn UCASE('x')} AS u /*" + std::string(70000, ' ') + "*/";
    uint32_t id = client_.AllocStatement();
    vordo::LongExecDirectRequest direct;
    direct.statementId()->value = id;
    ASSERT_TRUE(direct.longStatement()->Set(text.data(), static_cast<uint32_t>(text.size())));
    ResultRows r = ReadResult(client_, direct, id);
    ASSERT_EQ(r.returnCode, 0) << client_.Error(id).text;
    EXPECT_EQ(r.rows, (Rows{{"X"}}));
}

TEST_F(EscapeQueries, WithNoscanOnTheEngineIsGivenTheTextAsItCame) {
    ServerRecord failure;
    EXPECT_NE(Query("SELECT {fn UCASE('x')}", &failure, true).returnCode, 0);
    EXPECT_EQ(failure.sqlstate, "37000") << failure.text;
    EXPECT_EQ(failure.text.find("escape clause"), std::string::npos) << "SQLite's own error: " << failure.text;
    EXPECT_EQ(Query("SELECT '{fn UCASE(x)}'", nullptr, true).rows, (Rows{{"{fn UCASE(x)}"}}));
}

TEST_F(EscapeQueries, MalformedOrUnsupportedClausesFailWithTheirRecord) {
    struct Case {
        const char* sql;
        const char* state;
        const char* text;
    };
    const Case cases[] = {
        {"SELECT {fn UCASE(name) FROM people", "37000", "unexpected text in the escape clause {fn UCASE ...}: FROM"},
        {"SELECT {fn UCASE(name)", "37000", "has no closing '}'"},
        {"SELECT {fn FROB(name)} FROM people", "37000", "unknown scalar function FROB"},
        {"SELECT {dd '2020-01-01'}", "37000", "unknown escape clause {dd ...}"},
        {"SELECT {d '2020-02-30x'}", "37000", "is not a valid date"},
        {"{call work(1)}", "S1C00", "SQLite has no stored procedures"},
    };
    for (const Case& c : cases) {
        ServerRecord failure;
        EXPECT_NE(Query(c.sql, &failure).returnCode, 0) << c.sql;
        EXPECT_EQ(failure.sqlstate, c.state) << c.sql;
        EXPECT_NE(failure.text.find(c.text), std::string::npos) << c.sql << ": " << failure.text;
    }
    // The session goes on.
    EXPECT_EQ(Query("SELECT {fn ABS(-2)} || ''").rows, (Rows{{"2"}}));
}

TEST_F(EscapeQueries, TheNativeSqlRequestAnswersTheEnginesText) {
    EXPECT_EQ(Native("SELECT {fn UCASE(name)} FROM t WHERE d = {d '2020-01-02'}"),
              "SELECT upper(name) FROM t WHERE d = '2020-01-02'");
    EXPECT_EQ(Native("SELECT ? FROM t"), "SELECT ? FROM t");
    EXPECT_EQ(Native(""), "");
    EXPECT_EQ(Native("SELECT {fn NOPE()}").rfind("37000 unknown scalar function NOPE", 0), 0u);
    EXPECT_EQ(Native("{call p}").rfind("S1C00 ", 0), 0u);
    std::string longText = "SELECT {fn PI()} /*" + std::string(100000, 'x') + "*/";
    EXPECT_EQ(Native(longText), "SELECT pi() /*" + std::string(100000, 'x') + "*/");
}

// Nested spellings that name their argument thrice are refused by every
// path that translates, with the bound named; the session goes on.
TEST_F(EscapeQueries, ATranslationPastItsBoundIsRefusedByEveryPath) {
    std::string bomb = "{d '2024-01-01'}";
    for (int i = 0; i < 12; ++i)
        bomb = "{fn WEEK(" + bomb + ")}";
    bomb = "SELECT " + bomb;
    const std::string refusal = "S1000 the escape clauses translate to more than twice the text's 155 bytes";
    ServerRecord failure;
    EXPECT_NE(Query(bomb, &failure).returnCode, 0);
    EXPECT_EQ((failure.sqlstate + " " + failure.text).rfind(refusal, 0), 0u) << failure.text;
    EXPECT_EQ(Native(bomb).rfind(refusal, 0), 0u);
    uint32_t id = client_.AllocStatement();
    vordo::PrepareRequest prepare;
    prepare.statementId()->value = id;
    SetText(prepare.statement()->value, bomb);
    EXPECT_EQ(client_.Exchange(prepare), -1);
    ServerRecord record = client_.Error(id);
    EXPECT_EQ((record.sqlstate + " " + record.text).rfind(refusal, 0), 0u) << record.text;
    EXPECT_EQ(Query("SELECT {fn WEEK({d '2024-01-08'})} || ''").rows, (Rows{{"2"}}));
}

TEST_F(EscapeQueries, TheLogNamesTheExtensionsOfferedAtConnect) {
    EXPECT_TRUE(server_->WaitForLog(
        "offering extensions block-fetch/1 long-text/1 batch-execute/1 first-block/1 "
        "native-sql/1 cancel/1 query-timeout/1 catalogs/1 catalog-nulls/1 server-facts/1 describe-param/1 "
        "wide-types/1"))
        << server_->LogText();
}

}  // namespace
}  // namespace vtest
