// Catalog requests and the type catalogue against the scripted peer.
#include <gtest/gtest.h>

#include "driver_fixture.h"

using namespace vpeer;

namespace {

using Catalog = ConnectedDriverTest;

// ODBC entry points take non-const SQLCHAR pointers, so the const is cast away. That holds only
// for input arguments: a driver that wrote through one would be modifying a string literal.
SQLCHAR* S(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// A description of n VARCHAR columns named C1..Cn.
std::string Description(int n) {
    std::string d = U16(static_cast<uint16_t>(n));
    for (int i = 1; i <= n; ++i)
        d += Text("C" + std::to_string(i)) + U32(128) + U16(1) + Text("") + U32(0) + U16(0) + Text("") + U16(12) +
             U16(0);
    return d;
}

// The return code is dropped, so n starts at -1: a failed call then shows up as -1 and can't pass
// for a statement with 0 columns.
SQLSMALLINT Columns(SQLHSTMT stmt) {
    SQLSMALLINT n = -1;
    SQLNumResultCols(stmt, &n);
    return n;
}

TEST_F(Catalog, TablesWithNullArgumentsSendsFourEmptyTexts) {
    SQLHSTMT stmt = Allocate(6);
    peer.Then(Send(Reply(0, Description(5))));
    ASSERT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    // The frame starts with a 32-bit little-endian length that counts only what follows the
    // request code. Here 0C is 12: four bytes of statement id 6 plus four 16-bit zero lengths, one
    // for each null argument. The code between them is 2B, or 43.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("0C 00 00 00 2B 00 06 00 00 00 00 00 00 00 00 00 00 00")));
    EXPECT_EQ(Columns(stmt), 5);
}

TEST_F(Catalog, PatternsGoUnchangedAndTrailingBlanksAreDropped) {
    SQLHSTMT stmt = Allocate(6);
    peer.Then(Send(Reply(0, Description(12))));
    // Mixes the ways to pass a text: null, SQL_NTS and an explicit length of 2. The owner literal
    // is the four characters o\_x, so the escape must reach the server untouched, while "T%   "
    // must arrive as the two characters T%.
    ASSERT_EQ(SQLColumns(stmt, nullptr, 0, S("o\\_x"), SQL_NTS, S("T%   "), SQL_NTS, S("c_"), 2), SQL_SUCCESS);
    Frame f = LastFrame();
    EXPECT_EQ(f.code, 4);
    EXPECT_EQ(ToHex(f.Elements()), ToHex(U32(6) + Text("") + Text("o\\_x") + Text("T%") + Text("c_")));
}

TEST_F(Catalog, StatisticsAndSpecialColumnsCarryTheirNumbersAsPassed) {
    SQLHSTMT stmt = Allocate(2);
    peer.Then(Send(Reply(0, Description(13))));
    // 7 and 9 lie outside the values ODBC defines for these two arguments, so finding them in the
    // request proves that the driver neither checks nor maps them.
    ASSERT_EQ(SQLStatistics(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, 7, 9), SQL_SUCCESS);
    EXPECT_EQ(LastFrame().code, 41);
    EXPECT_EQ(ToHex(LastFrame().Elements()), ToHex(U32(2) + Text("") + Text("") + Text("T") + U16(7) + U16(9)));

    // The statement is used again without a close in between; each catalog call simply puts its
    // own description in place of the last.
    peer.Then(Send(Reply(0, Description(8))));
    ASSERT_EQ(SQLSpecialColumns(stmt, SQL_BEST_ROWID, S("q"), SQL_NTS, S("o"), SQL_NTS, S("T"), SQL_NTS,
                                SQL_SCOPE_SESSION, SQL_NULLABLE),
              SQL_SUCCESS);
    EXPECT_EQ(LastFrame().code, 40);
    // The order on the wire follows the argument list: the column type SQL_BEST_ROWID (1) comes
    // before the three texts, and the scope (2) and nullable (1) come after them.
    EXPECT_EQ(ToHex(LastFrame().Elements()),
              ToHex(U32(2) + U16(1) + Text("q") + Text("o") + Text("T") + U16(2) + U16(1)));

    peer.Then(Send(Reply(0, Description(7))));
    ASSERT_EQ(SQLTablePrivileges(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(LastFrame().code, 42);
    EXPECT_EQ(ToHex(LastFrame().Elements()), ToHex(U32(2) + Text("") + Text("") + Text("T")));
    EXPECT_EQ(Columns(stmt), 7);
}

TEST_F(Catalog, CallsTheDriverDoesNotProvideLeaveTheResultSet) {
    SQLHSTMT stmt = Allocate(2);
    peer.Then(Send(Reply(0, Description(5))));
    ASSERT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    // Taken after SQLTables has made its round trip, so any later growth must come from the
    // refused calls.
    size_t before = FrameCount();
    // The calls run while the array is being initialised, in the order written, so all five are
    // over before the loop looks at the first return code.
    struct Case {
        SQLRETURN rc;
        const char* text;
    } cases[] = {
        {SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS), "SQLPrimaryKeys not implemented"},
        {SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0),
         "SQLForeignKeys not implemented"},
        {SQLColumnPrivileges(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, nullptr, 0),
         "SQLColumnPrivileges not implemented"},
        {SQLProcedures(stmt, nullptr, 0, nullptr, 0, nullptr, 0), "SQLProcedures not implemented"},
        {SQLProcedureColumns(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
         "SQLProcedureColumns not implemented"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, SQL_ERROR);
        // Each call cleared the previous call's record; only the last remains.
    }
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "S1C00");
    EXPECT_EQ(records[0].native, 3028);
    EXPECT_EQ(records[0].message, std::string("[QTX][Vorda ODBC Client]") + cases[4].text);
    // Repeating the first call after the last shows that the single record is replaced each time,
    // not kept from the earliest or the latest failure.
    EXPECT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS), SQL_ERROR);
    records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]SQLPrimaryKeys not implemented");
    EXPECT_EQ(FrameCount(), before) << "nothing is sent";
    EXPECT_EQ(Columns(stmt), 5) << "the earlier result set stays";
}

TEST_F(Catalog, FailureOnTheServerLeavesNoResultSet) {
    SQLHSTMT stmt = Allocate(2);
    peer.Then(Send(Reply(0, Description(5))));
    ASSERT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    // Status -1 marks the request as failed, and the body holds a column count of zero. The error
    // text is not part of this reply: the driver asks for it separately, which is why a second
    // reply is queued.
    peer.Then(Send(Reply(-1, U16(0))));
    peer.Then(Send(ErrorReply("S0002", 1, "no such table")));
    EXPECT_EQ(SQLColumns(stmt, nullptr, 0, nullptr, 0, S("X"), SQL_NTS, nullptr, 0), SQL_ERROR);
    // The five columns of the earlier SQLTables must be gone. This differs from a call the driver
    // refuses by itself, which leaves them in place.
    EXPECT_EQ(Columns(stmt), 0);
}

TEST_F(Catalog, WarningStillDeliversTheDescription) {
    SQLHSTMT stmt = Allocate(2);
    // Status 1 is success with a warning. The description has to be read from this reply before
    // the warning text is fetched with the next one, otherwise the five columns would be lost.
    peer.Then(Send(Reply(1, Description(5))));
    peer.Then(Send(ErrorReply("01000", 0, "partial catalogue")));
    EXPECT_EQ(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS_WITH_INFO);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]partial catalogue");
    EXPECT_EQ(Columns(stmt), 5);
}

TEST_F(Catalog, TypeInfoForAllTypesSendsZeroAndReplacesTheColumns) {
    SQLHSTMT stmt = Allocate(3);
    peer.Then(Send(Reply(0, Description(15))));
    ASSERT_EQ(SQLGetTypeInfo(stmt, SQL_ALL_TYPES), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 13 00 03 00 00 00 00 00")));
    EXPECT_EQ(Columns(stmt), 15);
    peer.Then(Send(Reply(0, Description(2))));
    // -9 goes out as a signed 16-bit value in two's complement, 0xFFF7, which is F7 FF with the
    // low byte first. The type is passed on as given, and the 15 columns give way to 2.
    ASSERT_EQ(SQLGetTypeInfo(stmt, -9), SQL_SUCCESS);
    EXPECT_EQ(ToHex(LastFrame().Elements()), ToHex(U32(3) + FromHex("F7 FF")));
    EXPECT_EQ(Columns(stmt), 2);
}

}  // namespace
