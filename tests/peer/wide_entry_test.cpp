// The Unicode driver's entry points and SQL_C_WCHAR results against the
// scripted peer: the exact units and lengths an application gets, values
// full to the NUL of every piece and buffer, names cut at whole
// characters, invalid text either way. unixODBC converts SQLGetData's
// SQL_C_WCHAR itself for an ODBC 2 driver, so only here does the driver's
// own conversion of pieces meet an application.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <odbcinst.h>

#include "driver_fixture.h"
#include "query_wire.h"
#include "support/files.h"
#include "support/odbc_ini.h"

using namespace vpeer;

namespace {

using U16 = std::u16string;

SQLWCHAR* W(const U16& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())); }
U16 Units(const SQLWCHAR* text, size_t n) { return U16(reinterpret_cast<const char16_t*>(text), n); }

class WideEntries : public ConnectedDriverTest {
protected:
    void SetUp() override {
        ConnectedDriverTest::SetUp();
        stmt = Allocate(4);
    }
    // A result of columns, prepared through SQLPrepareW and executed.
    void Select(const std::vector<ColumnSpec>& columns) {
        peer.Then(Send(DescriptionReply(0, columns)));
        ASSERT_EQ(SQLPrepareW(stmt, W(u"SELECT x FROM \"表\""), SQL_NTS), SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS);
    }
    std::string OnlyState() {
        auto records = Records(env, dbc, stmt);
        return records.size() == 1 ? records[0].state : Describe(records);
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// Pieces of three units and a NUL, each filled to its NUL even where that
// splits a surrogate pair: applications (pyodbc) take every piece but the
// last as full and join the units, so a piece that stopped in front of a
// pair left an empty unit inside the text. The lengths are the bytes that
// remained.
TEST_F(WideEntries, PiecesOfWideTextFillTheBuffer) {
    Select({{"T", SQL_LONGVARCHAR, 1000, 1000}});
    peer.Then(Send(RowReply({})));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    peer.Then(Send(ColumnReply({1,
                                "a\xF0\x9F\x98\x80"
                                "bc\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                "d"})));
    struct Piece {
        SQLRETURN rc;
        SQLLEN length;
        U16 units;
    };
    const Piece pieces[] = {
        {SQL_SUCCESS_WITH_INFO, 20, u"a😀"},
        {SQL_SUCCESS_WITH_INFO, 14, u"bc\xD83D"},
        {SQL_SUCCESS_WITH_INFO, 8, u"\xDE00😀"},
        {SQL_SUCCESS, 2, u"d"},
    };
    for (const Piece& p : pieces) {
        SCOPED_TRACE(std::to_string(p.length));
        SQLWCHAR buffer[8];
        memset(buffer, 0x55, sizeof buffer);
        SQLLEN length = -99;
        ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, 8, &length), p.rc);
        EXPECT_EQ(length, p.length);
        EXPECT_EQ(Units(buffer, p.units.size() + 1), p.units + u'\0');
    }
    EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_WCHAR, nullptr, 0, nullptr), SQL_NO_DATA_FOUND);
}

// A pair at every place a piece can end, the way pyodbc reads: with
// pieces of three units, the prefixes put the first pair's halves at the
// last unit of a piece and the first of the next, or both inside one, and
// the pairs after it in turn. Every piece but the last holds three units,
// and the joined units are the text.
TEST_F(WideEntries, PiecesJoinToTheTextWhereverAPairFalls) {
    Select({{"T", SQL_LONGVARCHAR, 1000, 1000}});
    const std::string pairs = "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80\xF0\x9F\x98\x80y";
    const U16 pairUnits = u"😀x😀😀y";
    for (size_t prefix = 0; prefix < 3; ++prefix) {
        SCOPED_TRACE("prefix " + std::to_string(prefix));
        const U16 text = U16(prefix, u'a') + pairUnits;
        peer.Then(Send(RowReply({})));
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        peer.Then(Send(ColumnReply({1, std::string(prefix, 'a') + pairs})));
        U16 joined;
        size_t remaining = text.size();
        for (int piece = 0; remaining > 0; ++piece) {
            ASSERT_LT(piece, 10);
            SQLWCHAR buffer[4];
            SQLLEN length = -99;
            SQLRETURN rc = SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &length);
            size_t units = remaining > 3 ? 3 : remaining;
            EXPECT_EQ(rc, remaining > 3 ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS) << "piece " << piece;
            EXPECT_EQ(length, SQLLEN(2 * remaining)) << "piece " << piece;
            EXPECT_EQ(Units(buffer, units + 1), text.substr(text.size() - remaining, units) + u'\0')
                << "piece " << piece;
            joined += Units(buffer, units);
            remaining -= units;
        }
        EXPECT_EQ(joined, text);
        EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_WCHAR, nullptr, 0, nullptr), SQL_NO_DATA_FOUND);
    }
}

TEST_F(WideEntries, BoundWideColumnsAndInvalidUtf8FromThePeer) {
    Select({{"T", SQL_VARCHAR, 40, 40}});
    SQLWCHAR buffer[16];
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
    struct Case {
        std::string utf8;
        SQLRETURN rc;
        SQLLEN length;
        U16 units;
    };
    const Case cases[] = {
        {"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", SQL_SUCCESS, 8, u"é日😀"},
        {"a\xFF"
         "b\xE6\x97",
         SQL_SUCCESS, 8, u"a\uFFFDb\uFFFD"},  // never a malformed unit
        {std::string(20, 'x'), SQL_SUCCESS_WITH_INFO, 40, U16(15, u'x')},
        // Cut inside a pair: the buffer is full to its NUL all the same.
        {std::string(14, 'x') + "\xF0\x9F\x98\x80", SQL_SUCCESS_WITH_INFO, 32, U16(14, u'x') + u'\xD83D'},
    };
    for (const Case& c : cases) {
        peer.Then(Send(RowReply({{1, c.utf8}})));
        ASSERT_EQ(SQLFetch(stmt), c.rc);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(Units(buffer, c.units.size() + 1), c.units + u'\0');
    }
}

TEST_F(WideEntries, DescriptionsInWideTypesAndCharacters) {
    Select({{"ab\xF0\x9F\x98\x80", SQL_VARCHAR, 40, 40}, {"N", SQL_INTEGER, 4, 10}});
    SQLWCHAR name[8];
    SQLSMALLINT length = 0, type = 0;
    ASSERT_EQ(SQLDescribeColW(stmt, 1, name, 8, &length, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(Units(name, 5), U16(u"ab😀\0", 5));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(type, SQL_WVARCHAR);
    // Room for "ab", half the pair and the NUL.
    ASSERT_EQ(SQLDescribeColW(stmt, 1, name, 4, &length, &type, nullptr, nullptr, nullptr), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(OnlyState(), "01004");
    EXPECT_EQ(Units(name, 3), U16(u"ab\0", 3));
    EXPECT_EQ(length, 4);
    ASSERT_EQ(SQLDescribeColW(stmt, 2, name, 8, &length, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_INTEGER);
    // SQLColAttributesW counts bytes.
    SQLLEN number = 0;
    ASSERT_EQ(SQLColAttributesW(stmt, 1, SQL_COLUMN_LABEL, name, sizeof name, &length, nullptr), SQL_SUCCESS);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(Units(name, 4), u"ab😀");
    ASSERT_EQ(SQLColAttributesW(stmt, 1, SQL_COLUMN_TYPE, nullptr, 0, nullptr, &number), SQL_SUCCESS);
    EXPECT_EQ(number, SQL_WVARCHAR);
}

// A lone surrogate in any text argument: a record, and nothing sent.
TEST_F(WideEntries, InvalidUtf16IsRefusedBeforeAnythingIsSent) {
    const U16 lone = U16(u"SELECT '") + char16_t(0xDC00) + u"'";
    size_t before = FrameCount();
    EXPECT_EQ(SQLExecDirectW(stmt, W(lone), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(OnlyState(), "22018");
    EXPECT_EQ(SQLPrepareW(stmt, W(lone), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(OnlyState(), "22018");
    EXPECT_EQ(SQLTablesW(stmt, nullptr, 0, nullptr, 0, W(lone), SQL_NTS, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(OnlyState(), "22018");
    EXPECT_EQ(FrameCount(), before);
    // A length in characters takes exactly that many units.
    peer.Then(Send(DescriptionReply(0, {})));
    EXPECT_EQ(SQLPrepareW(stmt, W(u"SELECT 1 garbage"), 8), SQL_SUCCESS);
}

// ConfigDSNW: the installer's wide call writes the same section as
// ConfigDSN, its texts in UTF-8; a list that is not UTF-16 writes nothing.
TEST(ConfigDsnW, WritesTheDataSourceInUtf8) {
    vtest::PrivateOdbcDir();
    const U16 attributes = U16(u"DSN=uni_ü\0Description=Ωμέγα 😀\0Server=h\0\0", 41);
    ASSERT_TRUE(ConfigDSNW(nullptr, ODBC_ADD_DSN, reinterpret_cast<LPCWSTR>(u"Vorda ODBC"),
                           reinterpret_cast<LPCWSTR>(attributes.c_str())));
    std::string ini = vtest::ReadFile(vtest::PrivateOdbcIni());
    EXPECT_NE(ini.find("[uni_ü]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Ωμέγα 😀"), std::string::npos) << ini;
    const U16 lone = U16(u"DSN=bad\0Description=", 20) + char16_t(0xD800) + U16(u"\0\0", 2);
    EXPECT_FALSE(ConfigDSNW(nullptr, ODBC_ADD_DSN, reinterpret_cast<LPCWSTR>(u"Vorda ODBC"),
                            reinterpret_cast<LPCWSTR>(lone.c_str())));
    EXPECT_EQ(vtest::ReadFile(vtest::PrivateOdbcIni()).find("[bad]"), std::string::npos);
}

}  // namespace
