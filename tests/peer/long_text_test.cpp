// Texts longer than a string element can count (65535 bytes): every call
// that would send one refuses it with a record and sends nothing, and the
// handle goes on working. The longest text that fits goes out whole.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// ODBC prototypes take a non-const SQLCHAR pointer, hence the const_cast. The result points into
// the string's own buffer and is good only while that string lives. A temporary, as in Sql("T"),
// lasts to the end of the full expression, so pass it straight to the call and do not store the
// pointer.
SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// Well over the limit, and a length cut to 16 bits would look valid: 200000 - 3 * 65536 = 3392.
const std::string kLong(200000, 'y');

// Demands exactly one record, worded by the driver itself (the Client prefix). The ASSERT keeps
// records[0] from being read on an empty list, but it leaves only this helper: the calling test
// runs on.
void ExpectOnly(const std::vector<DiagRecord>& records, const char* message) {
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "S1090");
    EXPECT_EQ(records[0].native, 1072);
    EXPECT_EQ(records[0].message, std::string("[QTX][Vorda ODBC Client]") + message);
}

class LongText : public ConnectedDriverTest {
protected:
    // The base SetUp runs first, because Allocate needs what it prepares. The 3 is the statement
    // id, seen in the frames below as 03 00 00 00.
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        stmt = Allocate(3);
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(LongText, EveryStatementCallRefusesWithNothingSent) {
    const std::string statement = "SELECT length('" + kLong + "')";
    struct Case {
        const char* what;
        std::function<SQLRETURN(SQLHSTMT)> call;
        const char* message;
    };
    // The lambdas capture statement by reference, so the table must not outlive it. SQLExecDirect
    // appears twice because a length can arrive as SQL_NTS or as an explicit count.
    const Case cases[] = {
        {"SQLPrepare", [&](SQLHSTMT h) { return SQLPrepare(h, Sql(statement), SQL_NTS); },
         "statement text too long (more than 65535 bytes)"},
        {"SQLExecDirect", [&](SQLHSTMT h) { return SQLExecDirect(h, Sql(statement), SQL_NTS); },
         "statement text too long (more than 65535 bytes)"},
        {"SQLExecDirect with a count",
         [&](SQLHSTMT h) { return SQLExecDirect(h, Sql(statement), static_cast<SQLINTEGER>(statement.size())); },
         "statement text too long (more than 65535 bytes)"},
        {"SQLSetCursorName", [&](SQLHSTMT h) { return SQLSetCursorName(h, Sql(kLong), SQL_NTS); },
         "cursor name too long (more than 65535 bytes)"},
        {"SQLTables table type",
         [&](SQLHSTMT h) { return SQLTables(h, nullptr, 0, nullptr, 0, nullptr, 0, Sql(kLong), SQL_NTS); },
         "catalog argument too long (more than 65535 bytes)"},
        {"SQLColumns column name",
         [&](SQLHSTMT h) { return SQLColumns(h, nullptr, 0, nullptr, 0, Sql("T"), SQL_NTS, Sql(kLong), SQL_NTS); },
         "catalog argument too long (more than 65535 bytes)"},
        {"SQLStatistics qualifier",
         [&](SQLHSTMT h) { return SQLStatistics(h, Sql(kLong), SQL_NTS, nullptr, 0, Sql("T"), SQL_NTS, 0, 0); },
         "catalog argument too long (more than 65535 bytes)"},
        {"SQLTablePrivileges owner",
         [&](SQLHSTMT h) { return SQLTablePrivileges(h, nullptr, 0, Sql(kLong), SQL_NTS, nullptr, 0); },
         "catalog argument too long (more than 65535 bytes)"},
        {"SQLSpecialColumns table name",
         [&](SQLHSTMT h) { return SQLSpecialColumns(h, 1, nullptr, 0, nullptr, 0, Sql(kLong), SQL_NTS, 0, 0); },
         "catalog argument too long (more than 65535 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = FrameCount();
        EXPECT_EQ(c.call(stmt), SQL_ERROR);
        // All cases share one handle, so a single record also shows that the records of earlier
        // refusals do not pile up.
        ExpectOnly(Records(env, dbc, stmt), c.message);
        EXPECT_EQ(FrameCount(), before) << "a request was sent";
    }
    // The statement still works: the next request is the only frame sent.
    size_t before = FrameCount();
    peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS);
    ASSERT_TRUE(peer.WaitForFrames(before + 1));
    EXPECT_EQ(FrameCount(), before + 1);
    // The length 0E is 14: 4 bytes of statement id, 2 of text length and the 8 of "SELECT 1". The
    // 6 bytes of length and request code are not counted.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("0E 00 00 00 17 00 03 00 00 00 08 00") + "SELECT 1"));
}

TEST_F(LongText, TheLongestTextThatFitsGoesOutWhole) {
    // The 9 is the eight characters of "SELECT '" plus the closing quote.
    const std::string full = "SELECT '" + std::string(65535 - 9, 'z') + "'";
    ASSERT_EQ(full.size(), 65535u);
    // L = 4 (statementId) + 2 + 65535 = 0x10005.
    const std::string head = "05 00 01 00 17 00 03 00 00 00 FF FF";

    // Blanks after the text are dropped as always, and do not count.
    peer.Then(Send(DescriptionReply(0, {})));
    // With its seven blanks the text has 65542 bytes, so success requires trimming before the
    // limit is checked.
    EXPECT_EQ(SQLPrepare(stmt, Sql(full + "       "), SQL_NTS), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
    EXPECT_EQ(ToHex(LastFrame().bytes.substr(0, 12)), ToHex(FromHex(head)));
    // The header takes 12 bytes: 4 length, 2 request code, 4 statement id, 2 text length. The rest
    // must be the text and nothing more.
    EXPECT_EQ(LastFrame().bytes.substr(12), full);

    peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLExecDirect(stmt, Sql(full), static_cast<SQLINTEGER>(full.size())), SQL_SUCCESS)
        << Describe(Records(env, dbc, stmt));
    // The length is now 0x10007: 4 + 2 + 65535 as before, plus 2 for the extra element.
    Frame sent = LastFrame();
    // One more element: the empty parameter set.
    EXPECT_EQ(ToHex(sent.bytes.substr(0, 12)), ToHex(FromHex("07 00 01 00 0A 00 03 00 00 00 FF FF")));
    EXPECT_EQ(sent.bytes.substr(12, full.size()), full);
    // Taking everything up to the end of the frame also proves that nothing follows the two zero
    // bytes.
    EXPECT_EQ(ToHex(sent.bytes.substr(12 + full.size())), "00 00");
}

// Based on DriverTest, not ConnectedDriverTest, because the connect itself is under test.
class LongLogin : public DriverTest {};

// A user name or password the connect request cannot carry is refused before
// the server is reached: no connection, no login block.
TEST_F(LongLogin, IsRefusedBeforeTheServerIsReached) {
    ScriptedPeer peer;
    struct Case {
        const char* what;
        const char* user;
        const char* password;
    } cases[] = {{"user", kLong.c_str(), "tiger"}, {"password", "scott", kLong.c_str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ConnectToPeer(peer, c.user, c.password), SQL_ERROR);
        // No statement exists here, so the record is looked for with a null statement handle.
        ExpectOnly(Records(env, dbc, nullptr), "user name or password too long (more than 65535 bytes)");
        EXPECT_EQ(peer.Connections(), 0);
        EXPECT_TRUE(peer.Frames().empty());
    }
    // The handle connects afterwards.
    peer.Then(Send(ConnectReply()));
    EXPECT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    // Disconnecting is a request too, so its reply is queued before the call.
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
}

}  // namespace
