// The catalogs, server-facts and describe-param extensions against the
// scripted peer: their exact frames, what the driver does with odd replies,
// and that a peer naming nothing gets the base protocol's answers with
// nothing sent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sqlext.h>

#include "driver_fixture.h"
#include "info/get_functions.h"
#include "info/info_items.h"
#include "query_wire.h"

using namespace vpeer;

namespace {

// The ODBC calls take non-const SQLCHAR pointers even for input, so the const of the literal is
// cast away; a literal must not be written through this pointer.
SQLCHAR* S(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// The second line of the version text is what offers the extensions, each as name/version. "vordad
// 1.0" alone is a peer that names nothing.
const char kAll[] = "vordad 1.0\nvordo-extensions: catalogs/1 server-facts/1 describe-param/1";

// A fact of the serverFacts element: item, type, value.
std::string Fact16(uint16_t item, uint16_t v) { return U16(item) + std::string(1, '\x01') + U16(v); }
// The byte after the item number tells the value's form: 1 for two bytes, 2 for four bytes, 3 for
// a text.
std::string Fact32(uint16_t item, uint32_t v) { return U16(item) + std::string(1, '\x02') + U32(v); }
std::string FactText(uint16_t item, const std::string& t) { return U16(item) + std::string(1, '\x03') + Text(t); }
// The list is preceded by its size in bytes, not by the number of facts: one Fact16 is 2 + 1 + 2
// bytes, so the size sent is 5.
std::string FactsReply(const std::string& facts) { return Reply(0, U32(static_cast<uint32_t>(facts.size())) + facts); }

// The peer plays back queued replies, so a test queues each reply before the driver call that
// needs it. Calls meant to stay local queue nothing and compare FrameCount before and after.
class ServerExtensions : public DriverTest {
protected:
    void Connect(const std::string& version) {
        peer.Then(Send(ConnectReply(version)));
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        // The 3 is the statement's number at the server. It comes back at the head of the
        // statement requests checked below, as U32(3) or 03 00 00 00.
        peer.Then(Send(Reply(0, U32(3))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    size_t FrameCount() const { return peer.Frames().size(); }
    Frame LastFrame() const { return peer.Frames().back(); }
    std::string StatementRecords() { return Describe(vpeer::Records(env, dbc, stmt)); }

    // The value of an item as the copy stage gives it: two or four bytes,
    // or the text.
    std::string Info(SQLUSMALLINT item, const vordo::InfoItem& row) {
        char buffer[1024] = {};
        SQLSMALLINT length = 0;
        // EXPECT and not ASSERT, since an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfo(dbc, item, buffer, sizeof buffer, &length))) << row.name;
        if (row.infoClass == vordo::InfoClass::Text)
            return buffer;
        // Exactly the bytes the driver counted, zeros included, so an item given in the wrong
        // width differs from RowValue even when its number is right.
        return std::string(buffer, static_cast<size_t>(length));
    }
    std::string RowValue(const vordo::InfoItem& row) {
        if (row.infoClass == vordo::InfoClass::Text)
            return row.text ? row.text : "";
        // The value is narrowed into a variable of its own, so that its two bytes in memory are
        // the whole value in either byte order. They are compared with what SQLGetInfo wrote on
        // the same machine.
        uint16_t v16 = static_cast<uint16_t>(row.value);
        uint32_t v32 = row.value;
        return row.infoClass == vordo::InfoClass::Int16 ? std::string(reinterpret_cast<char*>(&v16), 2)
                                                        : std::string(reinterpret_cast<char*>(&v32), 4);
    }
    // Every item the server may report, of the driver's fixed value.
    std::vector<const vordo::InfoItem*> ReportableItems() {
        std::vector<const vordo::InfoItem*> items;
        uint32_t count = 0;
        // Each call overwrites count with the size of its own table, so the rows of one table are
        // walked before the next is asked for.
        for (auto table : {vordo::Odbc2InfoItems, vordo::Odbc3InfoItems}) {
            const vordo::InfoItem* rows = table(&count);
            // Only Constant rows hold a value in the table itself that RowValue can compare with.
            for (uint32_t i = 0; i < count; ++i)
                if (rows[i].fromServer && rows[i].source == vordo::InfoSource::Constant)
                    items.push_back(&rows[i]);
        }
        return items;
    }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(ServerExtensions, APeerNamingNothingGetsTheBaseAnswersAndNoRequest) {
    Connect("vordad 1.0");
    // Counted after Connect, so the connect and statement requests are left out of the comparison.
    size_t before = FrameCount();
    auto items = ReportableItems();
    // Without this an empty list would let the loop below pass with nothing checked.
    EXPECT_GT(items.size(), 20u);
    for (const vordo::InfoItem* row : items)
        EXPECT_EQ(Info(row->number, *row), RowValue(*row)) << row->name;
    // SQL_API_ALL_FUNCTIONS fills an array of 100 flags indexed by function number, so the array
    // can't be smaller.
    SQLUSMALLINT flags[100] = {};
    ASSERT_EQ(SQLGetFunctions(dbc, SQL_API_ALL_FUNCTIONS, flags), SQL_SUCCESS);
    for (SQLUSMALLINT f = 0; f < 100; ++f)
        EXPECT_EQ(flags[f], vordo::FunctionProvided(f)) << f;
    EXPECT_EQ(flags[SQL_API_SQLPRIMARYKEYS], SQL_FALSE);
    EXPECT_EQ(SQLPrimaryKeys(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS), SQL_ERROR);
    EXPECT_NE(StatementRecords().find("SQLPrimaryKeys not implemented"), std::string::npos) << StatementRecords();
    EXPECT_EQ(FrameCount(), before);

    // SQLDescribeParam answers from the bindings alone.
    peer.Then(Send(DescriptionReply(0, {})));
    ASSERT_EQ(SQLPrepare(stmt, S("UPDATE T SET A = ?"), SQL_NTS), SQL_SUCCESS);
    // SQLPrepare did send a request, so the count is taken anew before the call that must send
    // none.
    size_t prepared = FrameCount();
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    ASSERT_EQ(SQLDescribeParam(stmt, 1, &type, &size, nullptr, nullptr), SQL_SUCCESS);
    // No parameter was bound, so this is the default: SQL_VARCHAR of 255.
    EXPECT_EQ(type, SQL_VARCHAR);
    EXPECT_EQ(size, 255u);
    EXPECT_EQ(FrameCount(), prepared);
}

TEST_F(ServerExtensions, EachCatalogGoesInItsOwnRequest) {
    Connect(kAll);
    SQLUSMALLINT exists = 0;
    for (SQLUSMALLINT f : {SQL_API_SQLPRIMARYKEYS, SQL_API_SQLFOREIGNKEYS, SQL_API_SQLPROCEDURES,
                           SQL_API_SQLPROCEDURECOLUMNS, SQL_API_SQLCOLUMNPRIVILEGES}) {
        ASSERT_EQ(SQLGetFunctions(dbc, f, &exists), SQL_SUCCESS);
        EXPECT_EQ(exists, SQL_TRUE) << f;
    }
    // The call is kept as a function because its reply has to be queued first. In the elements a
    // null name is an empty text, and the trailing blanks of "T  " are gone.
    struct Case {
        std::function<SQLRETURN()> call;
        uint16_t code;
        std::string elements;
    } cases[] = {
        {[&] { return SQLPrimaryKeys(stmt, S("q"), SQL_NTS, nullptr, 0, S("T  "), SQL_NTS); }, 54,
         U32(3) + Text("q") + Text("") + Text("T")},
        {[&] {
             // The three names of the primary key's table go before the three of the foreign
             // key's. The last one is passed with its length, 1, instead of SQL_NTS.
             return SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, S("P"), SQL_NTS, S("fq"), SQL_NTS, S("fo"), SQL_NTS,
                                   S("F"), 1);
         },
         55, U32(3) + Text("") + Text("") + Text("P") + Text("fq") + Text("fo") + Text("F")},
        {[&] { return SQLProcedures(stmt, nullptr, 0, nullptr, 0, S("p%"), SQL_NTS); }, 56,
         U32(3) + Text("") + Text("") + Text("p%")},
        {[&] { return SQLProcedureColumns(stmt, nullptr, 0, S("o"), SQL_NTS, S("p"), SQL_NTS, S("c_"), SQL_NTS); }, 57,
         U32(3) + Text("") + Text("o") + Text("p") + Text("c_")},
        {[&] { return SQLColumnPrivileges(stmt, nullptr, 0, nullptr, 0, S("T"), SQL_NTS, nullptr, 0); }, 58,
         U32(3) + Text("") + Text("") + Text("T") + Text("")},
    };
    for (const Case& c : cases) {
        peer.Then(Send(DescriptionReply(0, {{"C1", SQL_VARCHAR, 128, 128}, {"C2", SQL_SMALLINT, 2, 5}})));
        ASSERT_EQ(c.call(), SQL_SUCCESS) << c.code << StatementRecords();
        // The frame is looked at before SQLFreeStmt, whose close is a request too and would become
        // the last frame.
        EXPECT_EQ(LastFrame().code, c.code);
        EXPECT_EQ(ToHex(LastFrame().Elements()), ToHex(c.elements)) << c.code;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        EXPECT_EQ(columns, 2) << c.code;
        // The close needs a reply of its own, and it frees the statement's result set for the next
        // case.
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
    // A refusal is the server's record, and no result set.
    peer.Then(Send(Reply(-1, U16(0))));
    // A refusal takes two replies: the negative result first, then the error record with the text.
    peer.Then(Send(ErrorReply("S1009", 0, "a table must be named")));
    EXPECT_EQ(SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_NE(StatementRecords().find("a table must be named"), std::string::npos) << StatementRecords();
}

TEST_F(ServerExtensions, FactsAreAskedOnceAtTheFirstItemTheServerMayReport) {
    Connect(kAll);
    // Connecting costs what it always did: the connect request alone.
    std::vector<uint16_t> codes;
    for (const Frame& f : peer.Frames())
        codes.push_back(f.code);
    EXPECT_EQ(codes, (std::vector<uint16_t>{5, 0})) << "connect, then the statement";
    size_t before = FrameCount();
    char text[64] = "";
    SQLSMALLINT length = 0;
    // Items of the driver alone cost nothing.
    ASSERT_EQ(SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_EQ(FrameCount(), before);

    // A fact of another type than the item's is not taken.
    peer.Then(Send(FactsReply(Fact16(SQL_TXN_CAPABLE, SQL_TC_ALL) + FactText(SQL_IDENTIFIER_QUOTE_CHAR, "\"") +
                              Fact32(SQL_KEYWORDS, 5) + FactText(SQL_DBMS_VER, "03.45.0000 x"))));
    SQLUSMALLINT txn = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, &length), SQL_SUCCESS);
    EXPECT_EQ(txn, SQL_TC_ALL);
    // One request brought the whole list. The items read below are answered from it, so no further
    // reply is queued.
    ASSERT_EQ(FrameCount(), before + 1);
    // Four bytes of element length, here 0, then the request code, low byte first: 3B 00 is 59.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("00 00 00 00 3B 00")));

    ASSERT_EQ(SQLGetInfo(dbc, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "\"");
    ASSERT_EQ(SQLGetInfo(dbc, SQL_DBMS_VER, text, sizeof text, &length), SQL_SUCCESS);
    EXPECT_STREQ(text, "03.45.0000 x");
    char keywords[1024] = "";
    // The reply held SQL_KEYWORDS as a four-byte number, but the item is a text, so the driver's
    // own list is given while the other facts of the same reply stand.
    ASSERT_EQ(SQLGetInfo(dbc, SQL_KEYWORDS, keywords, sizeof keywords, &length), SQL_SUCCESS);
    EXPECT_EQ(length, 757) << "the driver's list";
    SQLUSMALLINT tableName = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_MAX_TABLE_NAME_LEN, &tableName, sizeof tableName, &length), SQL_SUCCESS);
    EXPECT_EQ(tableName, 30) << "not reported: the driver's";
    EXPECT_EQ(FrameCount(), before + 1) << "asked once";
}

TEST_F(ServerExtensions, AMalformedFactListIsNone) {
    Connect(kAll);
    // Cut inside its second fact: nothing of it is taken.
    peer.Then(Send(FactsReply(Fact16(SQL_TXN_CAPABLE, SQL_TC_ALL) + U16(SQL_IDENTIFIER_QUOTE_CHAR) +
                              std::string(1, '\x03') + U16(5) + "ab")));
    // Starts at 9, which is neither expected answer, so the check below shows that the call wrote
    // it.
    SQLUSMALLINT txn = 9;
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, &length), SQL_SUCCESS);
    // The first fact was whole and said SQL_TC_ALL, but the second announces 5 bytes of text and
    // brings 2. The list is dropped as one, which leaves the driver's SQL_TC_NONE.
    EXPECT_EQ(txn, SQL_TC_NONE);
    size_t after = FrameCount();
    ASSERT_EQ(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, &length), SQL_SUCCESS);
    // A malformed list still counts as the answer for this connection, unlike a refusal, after
    // which the driver asks again.
    EXPECT_EQ(FrameCount(), after) << "not asked again";
}

// A refusal is the server's record, and the next item asks again.
TEST_F(ServerExtensions, ARefusedFactRequestIsTheCallersFailure) {
    Connect(kAll);
    SQLUSMALLINT txn = 9;
    SQLSMALLINT length = 0;
    peer.Then(Send(Reply(-1, U32(0))));
    peer.Then(Send(ErrorReply("S1001", 0, "no memory for the facts")));
    EXPECT_EQ(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, &length), SQL_ERROR);
    EXPECT_NE(Describe(vpeer::Records(env, dbc, nullptr)).find("no memory for the facts"), std::string::npos);
    // The refusal was not kept, so the same item sends a second request and needs this reply.
    peer.Then(Send(FactsReply(Fact16(SQL_TXN_CAPABLE, SQL_TC_DML))));
    ASSERT_EQ(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &txn, sizeof txn, &length), SQL_SUCCESS);
    // SQL_TC_DML differs from the driver's own SQL_TC_NONE, so the value can only come from the
    // second reply.
    EXPECT_EQ(txn, SQL_TC_DML);
}

TEST_F(ServerExtensions, DescribeParamTakesTheEnginesTypeOrKeepsTheDefault) {
    Connect(kAll);
    // An UPDATE has no result columns, hence the empty description.
    peer.Then(Send(DescriptionReply(0, {})));
    ASSERT_EQ(SQLPrepare(stmt, S("UPDATE T SET A = ? WHERE B = ?"), SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT type = 0, scale = -1, nullable = -1;
    SQLULEN size = 0;
    // The reply is the type, the size in four bytes, the scale and the nullability, in that order.
    peer.Then(Send(Reply(0, U16(SQL_DECIMAL) + U32(12) + U16(2) + U16(SQL_NULLABLE_UNKNOWN))));
    ASSERT_EQ(SQLDescribeParam(stmt, 2, &type, &size, &scale, &nullable), SQL_SUCCESS) << StatementRecords();
    // The length 6 counts the elements alone: four bytes for statement 3 and two for marker 2. The
    // code between them, 3C 00, is 60.
    EXPECT_EQ(ToHex(LastFrame().bytes), ToHex(FromHex("06 00 00 00 3C 00 03 00 00 00 02 00")));
    EXPECT_EQ(type, SQL_DECIMAL);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(scale, 2);
    EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);
    // Type 0: the engine does not tell.
    peer.Then(Send(Reply(0, U16(0) + U32(0) + U16(0) + U16(SQL_NULLABLE_UNKNOWN))));
    ASSERT_EQ(SQLDescribeParam(stmt, 1, &type, &size, &scale, &nullable), SQL_SUCCESS) << StatementRecords();
    // type and size still held SQL_DECIMAL and 12 from marker 2, so these checks show that the
    // default was written over them.
    EXPECT_EQ(type, SQL_VARCHAR);
    EXPECT_EQ(size, 255u);
    // A marker the text does not have is refused before anything is sent.
    size_t before = FrameCount();
    // The prepared text has two markers, so 3 is the first number out of range.
    EXPECT_EQ(SQLDescribeParam(stmt, 3, &type, &size, &scale, &nullable), SQL_ERROR);
    EXPECT_EQ(FrameCount(), before);
}

}  // namespace
