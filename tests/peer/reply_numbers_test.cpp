// Numbers a server may not send, wherever a reply's number becomes a call's
// return code or a row's outcome: the return code of every kind of reply,
// the end of a block (the first block of an execution and a block
// request's), the end of a batch. Each call fails with SQL_ERROR and one
// S1000 record that names the number and the request it answered; nothing
// more is asked of the server, and the connection goes on, since the reply
// was read whole and the stream is in step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "query_wire.h"
#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const char kPlain[] = "vordad 1.0";
const char kBlocks[] = "vordad 1.0\nvordo-extensions: block-fetch/1 batch-execute/1";
const char kFirstBlock[] = "vordad 1.0\nvordo-extensions: block-fetch/1 first-block/1";

const std::vector<ColumnSpec> kOneInteger = {{"N", SQL_INTEGER, 4, 10}};

std::vector<Value> Row(int32_t n) { return {{1, Int32Bytes(n)}}; }

// A reply frame with its return code replaced.
std::string WithReturnCode(std::string frame, int16_t rc) {
    frame.replace(4, 2, U16(static_cast<uint16_t>(rc)));
    return frame;
}

// Public: the cases' functions call it.
class OddNumbers : public DriverTest {
public:
    using DriverTest::dbc;
    using DriverTest::env;

    void Open(const char* offering) {
        peer.Then(Send(ConnectReply(offering)));
        ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        peer.Then(Send(Reply(0, U32(4))));
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    }
    // A prepared SELECT of one integer column, executed: the one-row fetch
    // or the block request comes next.
    void Executed() {
        peer.Then(Send(DescriptionReply(0, kOneInteger)));
        ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT N FROM T"), SQL_NTS), SQL_SUCCESS);
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
    }
    // A direct execution whose reply carries its first block, with end.
    void FirstBlockWith(int16_t end) {
        peer.Then(Send(FirstBlockReply(&kOneInteger, -1, {}, end, "01000", 0, "odd")));
        ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
    }
    void RowsetOf(SQLULEN rows) {
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLSetStmtOption(stmt, SQL_ROWSET_SIZE, rows), SQL_SUCCESS);
    }
    // An array of two parameter sets of a prepared INSERT, for the batch.
    void TwoSets() {
        peer.Then(Send(DescriptionReply(0, {})));
        ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO T VALUES (?)"), SQL_NTS), SQL_SUCCESS);
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, ids, 0, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLParamOptions(stmt, 2, &processed), SQL_SUCCESS);
    }
    SQLRETURN ExtendedFetch() {
        SQLULEN fetched = 99;
        SQLRETURN rc = SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, status);
        fetchedRows = fetched;
        return rc;
    }

    ScriptedPeer peer;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLINTEGER ids[2] = {1, 2};
    SQLULEN processed = 0;
    SQLUSMALLINT status[4] = {};
    SQLULEN fetchedRows = 0;
};

struct OddCase {
    const char* path;
    const char* offering;
    // Queues what comes before the odd reply and makes the calls it needs.
    void (*arrange)(OddNumbers&);
    // The odd reply.
    std::string (*reply)();
    // The call that reads it; its records are the statement's or, with
    // onConnection, the connection's.
    SQLRETURN (*act)(OddNumbers&);
    const char* named;  // what the record says came
    bool onConnection;
};

void Nothing(OddNumbers&) {}
void Executed(OddNumbers& t) { t.Executed(); }

const OddCase kCases[] = {
    {"one-row fetch, return code 7", kPlain, Executed, [] { return Reply(7, U16(0)); },
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "return code 7 to FetchRequest", false},
    {"one-row fetch, return code 99", kPlain, Executed, [] { return Reply(99, U16(0)); },
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "return code 99 to FetchRequest", false},
    {"one-row fetch, return code -2", kPlain, Executed, [] { return Reply(-2, U16(0)); },
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "return code -2 to FetchRequest", false},
    {"extended fetch, return code 2", kPlain, Executed, [] { return Reply(2, U16(0)); },
     [](OddNumbers& t) { return t.ExtendedFetch(); }, "return code 2 to FetchRequest", false},
    {"get data, return code 99", kPlain, Executed,
     [] {
         return ColumnReply({1, Int32Bytes(5)}, 99);
     },
     [](OddNumbers& t) {
         SQLINTEGER n = 0;
         return SQLGetData(t.stmt, 1, SQL_C_LONG, &n, 0, nullptr);
     },
     "return code 99 to GetDataRequest", false},
    {"row count, return code -7", kPlain, Nothing, [] { return Reply(-7, U32(3)); },
     [](OddNumbers& t) {
         SQLLEN rows = 0;
         return SQLRowCount(t.stmt, &rows);
     },
     "return code -7 to RowCountRequest", false},
    {"prepare, return code 32767", kPlain, Nothing, [] { return DescriptionReply(32767, kOneInteger); },
     [](OddNumbers& t) { return SQLPrepare(t.stmt, Sql("SELECT 1"), SQL_NTS); }, "return code 32767 to PrepareRequest",
     false},
    {"catalog, return code -2", kPlain, Nothing, [] { return DescriptionReply(-2, {}); },
     [](OddNumbers& t) { return SQLTables(t.stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); },
     "return code -2 to TablesRequest", false},
    {"statement option, return code 99", kPlain, Nothing, [] { return Reply(99); },
     [](OddNumbers& t) { return SQLSetStmtOption(t.stmt, SQL_MAX_ROWS, 10); }, "return code 99 to MaxRowsRequest",
     false},
    {"connection option, return code 2", kPlain, Nothing, [] { return Reply(2); },
     [](OddNumbers& t) { return SQLSetConnectOption(t.dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF); },
     "return code 2 to AutocommitRequest", true},
    {"transaction, return code 7", kPlain, Nothing, [] { return Reply(7); },
     [](OddNumbers& t) { return SQLTransact(t.env, t.dbc, SQL_COMMIT); }, "return code 7 to TransactRequest", true},
    {"more results closing the cursor, return code 7", kPlain, Executed, [] { return Reply(7); },
     [](OddNumbers& t) { return SQLMoreResults(t.stmt); }, "return code 7 to FreeStmtRequest", false},
    {"block request, block end 7", kBlocks, Executed, [] { return BlockReply({}, 7, "01000", 0, "odd"); },
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "block end 7 to BlockFetchRequest", false},
    // Checked as the block comes: none of its rows is taken.
    {"block request, block end -2 with a row", kBlocks, Executed,
     [] { return BlockReply({Row(1)}, -2, "01000", 0, "odd"); }, [](OddNumbers& t) { return SQLFetch(t.stmt); },
     "block end -2 to BlockFetchRequest", false},
    {"block request, return code 1", kBlocks, Executed, [] { return WithReturnCode(BlockReply({Row(1)}, 0), 1); },
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "return code 1 to BlockFetchRequest", false},
    {"block request, return code 100", kBlocks, Executed, [] { return WithReturnCode(BlockReply({}, 100), 100); },
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "return code 100 to BlockFetchRequest", false},
    {"first block, end 7", kFirstBlock, [](OddNumbers& t) { t.FirstBlockWith(7); }, nullptr,
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "block end 7 to FirstBlockExecDirectRequest", false},
    {"first block, end 99, by extended fetch", kFirstBlock,
     [](OddNumbers& t) {
         t.RowsetOf(3);
         t.FirstBlockWith(99);
     },
     nullptr, [](OddNumbers& t) { return t.ExtendedFetch(); }, "block end 99 to FirstBlockExecDirectRequest", false},
    {"first block, end -32768", kFirstBlock, [](OddNumbers& t) { t.FirstBlockWith(-32768); }, nullptr,
     [](OddNumbers& t) { return SQLFetch(t.stmt); }, "block end -32768 to FirstBlockExecDirectRequest", false},
    {"first block execution, return code 99", kFirstBlock, Nothing,
     [] { return FirstBlockReply(&kOneInteger, -1, {}, 100, "02000", 0, "no more rows").replace(4, 2, U16(99)); },
     [](OddNumbers& t) { return SQLExecDirect(t.stmt, Sql("SELECT 1"), SQL_NTS); },
     "return code 99 to FirstBlockExecDirectRequest", false},
    // The Unicode library's entries run the same functions.
    {"wide direct execution, return code 99", kPlain, Nothing, [] { return DescriptionReply(99, kOneInteger); },
     [](OddNumbers& t) {
         SQLWCHAR text[] = {'S', 'E', 'L', 'E', 'C', 'T', ' ', '1', 0};
         return SQLExecDirectW(t.stmt, text, SQL_NTS);
     },
     "return code 99 to ExecDirectRequest", false},
    {"wide fetch scroll, first block end 7", kFirstBlock, [](OddNumbers& t) { t.FirstBlockWith(7); }, nullptr,
     [](OddNumbers& t) { return SQLFetchScroll(t.stmt, SQL_FETCH_NEXT, 0); },
     "block end 7 to FirstBlockExecDirectRequest", false},
    {"batch, batch end 7", kBlocks, [](OddNumbers& t) { t.TwoSets(); }, [] { return BatchResultReply({1}, 7); },
     [](OddNumbers& t) { return SQLExecute(t.stmt); }, "batch end 7 to BatchExecuteRequest", false},
    {"batch, batch end 100", kBlocks, [](OddNumbers& t) { t.TwoSets(); },
     [] {
         return BatchResultReply({1, 1}, 100);
     },
     [](OddNumbers& t) { return SQLExecute(t.stmt); }, "batch end 100 to BatchExecuteRequest", false},
    {"batch, return code 1", kBlocks, [](OddNumbers& t) { t.TwoSets(); },
     [] {
         return WithReturnCode(BatchResultReply({1, 1}, 0), 1);
     },
     [](OddNumbers& t) { return SQLExecute(t.stmt); }, "return code 1 to BatchExecuteRequest", false},
};

class EachPath : public OddNumbers, public testing::WithParamInterface<OddCase> {};

TEST_P(EachPath, IsAnErrorNamingTheNumberAndTheConnectionGoesOn) {
    const OddCase& c = GetParam();
    Open(c.offering);
    c.arrange(*this);
    if (c.reply)
        peer.Then(Send(c.reply()));
    size_t before = peer.Frames().size();
    EXPECT_EQ(c.act(*this), SQL_ERROR);
    auto records = c.onConnection ? Records(env, dbc, nullptr) : Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "S1000");
    EXPECT_EQ(records[0].native, 3028);
    EXPECT_EQ(records[0].message,
              std::string("[QTX][Vorda ODBC Client]the server answered a number it may not send: ") + c.named);
    for (const Frame& f : peer.Frames())
        EXPECT_NE(f.code, 9) << "no error request for a number the server may not send";
    EXPECT_LE(peer.Frames().size(), before + 1);
    // The stream is in step: the next request is answered as it should be.
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLTransact(env, dbc, SQL_ROLLBACK), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    EXPECT_EQ(peer.Frames().back().code, 44);
}

INSTANTIATE_TEST_SUITE_P(Paths, EachPath, testing::ValuesIn(kCases), [](const testing::TestParamInfo<OddCase>& info) {
    std::string name;
    for (const char* p = info.param.path; *p; ++p)
        name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// After a block end it may not send, the cursor asks the server again: the
// next fetch is a block request that the server answers as it should.
TEST_F(OddNumbers, AfterAnOddBlockEndTheNextFetchAsksAgain) {
    Open(kBlocks);
    Executed();
    peer.Then(Send(BlockReply({}, 7)));
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    peer.Then(Send(BlockReply({Row(5)}, 100, "02000", 0, "no more rows")));
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Describe(Records(env, dbc, stmt));
    SQLINTEGER n = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &n, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
}

// Which sets of a batch ran is unknown after an odd end: the counter names
// the batch's first set, as after a lost reply.
TEST_F(OddNumbers, AnOddBatchEndNamesTheBatchsFirstSet) {
    Open(kBlocks);
    TwoSets();
    peer.Then(Send(BatchResultReply({1}, -5)));
    EXPECT_EQ(SQLExecute(stmt), SQL_ERROR);
    EXPECT_EQ(processed, 1u);
}

// A connect answered with a code it may not send fails as a refused one:
// the socket is closed and the connection stays unconnected.
TEST_F(OddNumbers, AConnectAnsweredWithAnOddCodeLeavesNoConnection) {
    peer.Then(Send(WithReturnCode(ConnectReply(), 99)));
    EXPECT_EQ(ConnectToPeer(peer), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].message,
              "[QTX][Vorda ODBC Client]the server answered a number it may not send: return code 99 to ConnectRequest");
    EXPECT_TRUE(peer.WaitForClientEnd(1));
    SQLHSTMT none = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocStmt(dbc, &none), SQL_ERROR);
}

// Through unixODBC and pyodbc, as an application sees it: the record is
// read with SQLGetDiagRec (ODBC 3's HY000 for S1000) and raised with its
// text, not "The driver did not supply an error!".
TEST_F(OddNumbers, TheRecordReachesAnApplicationThroughTheDriverManager) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no pyodbc";
    if (!vtest::FileExists(VORDO_DRIVER_PATH))
        GTEST_SKIP() << "the driver library is not built";
    vtest::TempDir dir;
    vtest::WriteFile(dir.File("odbcinst.ini"), std::string("[VORDODBC]\nDriver = ") + VORDO_DRIVER_PATH + "\n");
    vtest::WriteFile(dir.File("odbc.ini"), "");
    vtest::WriteFile(dir.File("client.py"),
                     "import pyodbc, sys\n"
                     "c = pyodbc.connect(sys.argv[1], autocommit=True)\n"
                     "try:\n"
                     "    c.cursor().execute('SELECT 1')\n"
                     "    print('no error')\n"
                     "except pyodbc.Error as e:\n"
                     "    print('raised', e.args[0], e.args[1])\n");
    peer.OnRequest([statement = uint32_t(10)](const Frame& f) mutable {
        switch (f.code) {
        case 5: return Send(ConnectReply(kPlain));
        case 0: return Send(Reply(0, U32(statement++)));
        case 9: return Send(ErrorReply("S1000", 0, "refused"));
        case 19: return Send(DescriptionReply(-1, {}));
        case 10: return Send(DescriptionReply(7, {}));  // SELECT 1
        default: return Send(Reply(0));
        }
    });
    peer.ServeConnectionsAtOnce();
    std::string command = vtest::SanitizerPrefix() + "ODBCSYSINI='" + dir.path() + "' ODBCINI='" +
                          dir.File("odbc.ini") + "' " + python + " '" + dir.File("client.py") +
                          "' 'DRIVER={VORDODBC};DSN=peer;Server=127.0.0.1;Service=" + peer.Service() +
                          ";UID=scott;PWD=tiger' 2>&1";
    auto [status, output] = vtest::RunCommand(command);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("raised HY000 [HY000] [QTX][Vorda ODBC Client]the server answered a number it may not "
                          "send: return code 7 to ExecDirectRequest"),
              std::string::npos)
        << output;
}

}  // namespace
