// Statement options on a real vordad: per statement and as the session's
// defaults, their effect on fetches, the values refused; cursor names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/fixture.h"
#include "client/result_rows.h"

namespace vtest {
namespace {

using Strings = std::vector<std::string>;
using Rows = std::vector<Strings>;

class Options : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (HasFatalFailure())
            return;
        Exec("CREATE TABLE t (n INTEGER, s VARCHAR(20), b BLOB, f BINARY(6))");
        Exec(
            "INSERT INTO t VALUES (1, 'abcdef', x'0102030405', x'0a0b0c0d'), (2, 'gh', x'06', NULL),"
            " (3, NULL, NULL, NULL)");
    }

    // Sets an option with the request of its code; the return code.
    int Set(uint32_t id, uint16_t code, uint32_t value) {
        std::unique_ptr<vordo::CQMessage> m(vordo::CreateMessage(code));
        m->statementId()->value = id;
        switch (code) {
        case 28: m->concurrencyOption()->value = static_cast<int32_t>(value); break;
        case 30: m->cursorTypeOption()->value = static_cast<int32_t>(value); break;
        case 31: m->maxLength()->value = value; break;
        case 32: m->maxRows()->value = value; break;
        case 33: m->noscanOption()->value = static_cast<int32_t>(value); break;
        case 35: m->retrieveDataOption()->value = static_cast<int32_t>(value); break;
        case 36: m->rowsetSize()->value = value; break;
        case 39: m->bookmarkUseOption()->value = static_cast<int32_t>(value); break;
        }
        return client_.Exchange(*m);
    }

    Rows Select(uint32_t id, const std::string& sql = "SELECT n, s, b FROM t ORDER BY n") {
        EXPECT_EQ(client_.ExecDirect(id, sql), 0) << client_.Error(id).text;
        return FetchRows(client_, id, {4, 12, -4});
    }

    std::string CursorName(uint32_t id) {
        vordo::GetCursorNameRequest r;
        r.statementId()->value = id;
        EXPECT_EQ(client_.Exchange(r), 0);
        return Text(r.cursorName()->value);
    }
    int SetCursorName(uint32_t id, const std::string& name) {
        vordo::SetCursorNameRequest r;
        r.statementId()->value = id;
        SetText(r.cursorName()->value, name);
        return client_.Exchange(r);
    }
};

TEST_F(Options, MaxRowsAndMaxLengthChangeWhatFetchesReturn) {
    uint32_t id = client_.AllocStatement();
    ASSERT_EQ(Set(id, 32, 2), 0);
    EXPECT_EQ(Select(id), (Rows{{"1", "abcdef", Bytes({1, 2, 3, 4, 5})}, {"2", "gh", Bytes({6})}}));
    // The limit holds for the next execution too, and 0 lifts it.
    EXPECT_EQ(Select(id).size(), 2u);
    ASSERT_EQ(Set(id, 32, 0), 0);
    EXPECT_EQ(Select(id).size(), 3u);

    ASSERT_EQ(Set(id, 31, 3), 0);
    Rows cut = Select(id);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0], (Strings{"1", "abc", Bytes({1, 2, 3})}));
    EXPECT_EQ(cut[1], (Strings{"2", "gh", Bytes({6})}));
    EXPECT_EQ(cut[2], (Strings{"3", "NULL", "NULL"}));
    // A fixed-length binary value is cut, not padded out again.
    ASSERT_EQ(client_.ExecDirect(id, "SELECT f FROM t ORDER BY n"), 0);
    EXPECT_EQ(FetchRows(client_, id, {-2})[0], (Strings{"hex:" + ToHex(Bytes({10, 11, 12}))}));
    // Get data cuts the same way.
    ASSERT_EQ(client_.ExecDirect(id, "SELECT s FROM t ORDER BY n"), 0);
    vordo::FetchRequest fetch;
    fetch.statementId()->value = id;
    ASSERT_EQ(client_.Exchange(fetch), 0);
    vordo::GetDataRequest get;
    get.statementId()->value = id;
    get.columnNumber()->value = 1;
    ASSERT_EQ(client_.Exchange(get), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(get.fetchData()->Data()), get.fetchData()->Length()),
              std::string("abc\0", 4));
}

TEST_F(Options, StatementIdZeroSetsTheDefaultsOfLaterStatements) {
    uint32_t before = client_.AllocStatement();
    ASSERT_EQ(Set(0, 32, 1), 0);
    ASSERT_EQ(Set(0, 31, 2), 0);
    uint32_t after = client_.AllocStatement();
    EXPECT_EQ(Select(before).size(), 3u);
    EXPECT_EQ(Select(after), (Rows{{"1", "ab", Bytes({1, 2})}}));
    // A statement's own setting wins over the default it started with.
    ASSERT_EQ(Set(after, 32, 0), 0);
    EXPECT_EQ(Select(after).size(), 3u);
}

TEST_F(Options, ValuesTheServerCannotHonourGetARecord) {
    uint32_t id = client_.AllocStatement();
    struct Case {
        uint16_t code;
        uint32_t value;
        int returnCode;
        const char* sqlstate;  // "" for none
    };
    for (const Case& c : std::vector<Case>{
             {28, 1, 0, ""},
             {28, 2, 1, "01S02"},
             {28, 9, -1, "S1009"},
             {30, 0, 0, ""},
             {30, 3, 1, "01S02"},
             {30, 7, -1, "S1009"},
             {33, 1, 0, ""},
             {33, 2, -1, "S1009"},
             {35, 0, 0, ""},
             {35, 5, -1, "S1009"},
             {36, 10, 0, ""},
             {36, 0, -1, "S1009"},
             {39, 0, 0, ""},
             {39, 1, -1, "S1C00"},
             {39, 3, -1, "S1009"},
             {31, 0xffffffffu, 0, ""},
             {32, 0xffffffffu, 0, ""},
         }) {
        EXPECT_EQ(Set(id, c.code, c.value), c.returnCode) << c.code << " = " << c.value;
        ServerRecord record = client_.Error(id);
        EXPECT_EQ(record.sqlstate, c.sqlstate) << c.code << " = " << c.value << ": " << record.text;
    }
    // Session defaults are refused the same way, with the record on id 0.
    EXPECT_EQ(Set(0, 39, 1), -1);
    EXPECT_EQ(client_.Error(0).sqlstate, "S1C00");
    // An unknown statement is refused.
    EXPECT_EQ(Set(id + 100, 32, 1), -1);
    EXPECT_EQ(client_.Error(id + 100).sqlstate, "S1000");
    // The cursor still works as forward-only and read-only.
    EXPECT_EQ(Select(id).size(), 3u);
}

TEST_F(Options, CursorNamesHaveDefaultsAndFollowTheRules) {
    uint32_t a = client_.AllocStatement();
    uint32_t b = client_.AllocStatement();
    std::string first = CursorName(a);
    EXPECT_EQ(first.compare(0, 7, "SQL_CUR"), 0) << first;
    EXPECT_NE(first, CursorName(b));

    struct Case {
        std::string name;
        int returnCode;
        const char* sqlstate;
    };
    for (const Case& c : std::vector<Case>{
             {"orders", 0, ""},
             {"Orders_2", 0, ""},
             {"orders", 0, ""},  // the statement's own name again
             {"", -1, "34000"},
             {"2nd", -1, "34000"},
             {"with space", -1, "34000"},
             {"x'; DROP TABLE t; --", -1, "34000"},
             {"SQL_CUR9", -1, "34000"},
             {"sqlcur1", -1, "34000"},
             {std::string(129, 'c'), -1, "34000"},
         }) {
        EXPECT_EQ(SetCursorName(a, c.name), c.returnCode) << c.name;
        EXPECT_EQ(client_.Error(a).sqlstate, c.sqlstate) << c.name;
    }
    EXPECT_EQ(CursorName(a), "orders");
    // Names are unique in the session, compared without case.
    EXPECT_EQ(SetCursorName(b, "ORDERS"), -1);
    EXPECT_EQ(client_.Error(b).sqlstate, "3C000");
    // Freed, the name is free again.
    ASSERT_EQ(client_.FreeStatement(a, 1), 0);
    EXPECT_EQ(SetCursorName(b, "ORDERS"), 0);
    // Not while a cursor is open; closed, it may change.
    ASSERT_EQ(client_.ExecDirect(b, "SELECT n FROM t"), 0);
    EXPECT_EQ(SetCursorName(b, "other"), -1);
    EXPECT_EQ(client_.Error(b).sqlstate, "24000");
    ASSERT_EQ(client_.FreeStatement(b, 0), 0);
    EXPECT_EQ(SetCursorName(b, "other"), 0);
    // Another session has names of its own.
    TestClient second;
    ASSERT_TRUE(second.Start(server_->Port()));
    uint32_t c = second.AllocStatement();
    vordo::SetCursorNameRequest r;
    r.statementId()->value = c;
    SetText(r.cursorName()->value, "other");
    EXPECT_EQ(second.Exchange(r), 0);
}

}  // namespace
}  // namespace vtest
