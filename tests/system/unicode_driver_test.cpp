// The Unicode driver (libvordodbcw.so) through unixODBC against a real
// vordad: the wide calls of an ODBC 3 application, with texts of every
// UTF-8 length, bound and read in pieces that join to the text;
// invalid UTF-16 refused; and the clients people use with no settings.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/client_programs.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

using U16 = std::u16string;

// VORDO_SOURCE_DIR has to be a string literal for this joining to compile. The trailing slash lets
// the tests append a script's name directly.
const std::string kClients = VORDO_SOURCE_DIR "/tests/system/clients/";

// Passes a UTF-16 string to the wide calls, whose input parameters are not const; this needs an
// SQLWCHAR of 16 bits. The pointer lives only as long as text does, so a temporary such as
// W(u"...") serves within the call it is written in, but must not be bound or kept.
SQLWCHAR* W(const U16& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())); }

// The length is in 16-bit units, so callers halve the lengths that ODBC gives in bytes. No
// terminator is looked for, and a NUL within the count is kept, which the tests of cut names rely
// on.
U16 FromW(const SQLWCHAR* text, size_t units) { return U16(reinterpret_cast<const char16_t*>(text), units); }

// The first record of a handle, through the wide call: state and message.
std::pair<U16, U16> Record(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number = 1) {
    SQLWCHAR state[6] = {}, message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // The size passed and the length returned are both in characters here, not bytes. Without a
    // record both strings come back empty.
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, number, state, &native, message, 1024, &length)))
        return {};
    return {FromW(state, 5), FromW(message, size_t(length))};
}

std::string Narrow(const U16& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The texts of the issue: two-, three- and four-byte characters.
const U16 kTexts[] = {u"é", u"日本語", u"Ωμέγα", u"😀 emoji"};

// Gives each test its own database, server, data source and connected statement. SetUp builds them
// in that order, since each needs the one before. The tests share the single stmt, so bindings,
// attributes and an open cursor carry over from one step of a test to the next until they are
// reset.
class UnicodeDriver : public testing::Test {
protected:
    void SetUp() override {
        server = vtest::VordadProcess::OnDatabase(dir.File("unicode.db"));
        ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
        dsn = "unicode" + std::to_string(server->Port());
        // The Driver key selects the Unicode driver for this data source. It is written before the
        // environment is allocated and the connection looks it up.
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Driver", vtest::OdbcConfig::Get().WideDriverName()},
                                                     {"Server", "127.0.0.1"},
                                                     {"Service", server->Service()}});
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        // Widening byte by byte is right only because the name is ASCII: "unicode" and a port
        // number.
        U16 in(dsn.begin(), dsn.end());
        in = u"DSN=" + in + u";UID=demo;PWD=secret";
        SQLWCHAR out[512];
        SQLSMALLINT outLength = 0;
        // 512 and outLength count characters, unlike the byte counts of SQLGetInfoW.
        SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, W(in), SQL_NTS, out, 512, &outLength, SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Narrow(Record(SQL_HANDLE_DBC, dbc).second);
        completed = FromW(out, size_t(outLength));
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS)
            << Narrow(Record(SQL_HANDLE_DBC, dbc).second);
    }
    // Googletest runs this even when an ASSERT ended SetUp early, so each handle is tested before
    // use. The order is fixed by ODBC: statement, connection, environment, with the disconnect
    // before the connection is freed.
    void TearDown() override {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (dbc) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // Closes an open cursor first, because a statement with one cannot be executed again. Closing
    // leaves column bindings and statement attributes in place. A failed ASSERT here returns from
    // this helper only, so the calling test goes on.
    void Exec(const U16& sql) {
        SQLFreeStmt(stmt, SQL_CLOSE);
        SQLRETURN rc = SQLExecDirectW(stmt, W(sql), SQL_NTS);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Narrow(sql) << ": " << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    }

    // Declared before server and therefore destroyed after it, as it holds the server's database
    // file.
    vtest::TempDir dir;
    std::unique_ptr<vtest::VordadProcess> server;
    std::string dsn;
    // The connection string as SQLDriverConnectW completed it, kept for the test that looks into
    // it.
    U16 completed;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

TEST_F(UnicodeDriver, ConnectsAndCompletesTheStringInUtf16) {
    EXPECT_NE(completed.find(u"UID=demo"), U16::npos) << Narrow(completed);
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    // The buffer size is given in bytes, and so is the length returned: the 15 characters of the
    // name make 30.
    ASSERT_EQ(SQLGetInfoW(dbc, SQL_DRIVER_NAME, name, sizeof name, &length), SQL_SUCCESS);
    EXPECT_EQ(FromW(name, 15), u"libvordodbcw.so");
    EXPECT_EQ(length, 30) << "SQLGetInfoW counts bytes";
}

TEST_F(UnicodeDriver, TextsRoundTripAsParametersAndBoundResults) {
    Exec(u"CREATE TABLE uni (i INTEGER, t VARCHAR(40))");
    SQLFreeStmt(stmt, SQL_CLOSE);
    ASSERT_EQ(SQLPrepareW(stmt, W(u"INSERT INTO uni VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER i = 0;
    SQLWCHAR text[64];
    // With SQL_NTS the text ends at its NUL, so one binding serves texts of different lengths.
    SQLLEN textLength = SQL_NTS;
    // The bindings hold the addresses of i and text, which are read at each SQLExecute; changing
    // the variables is enough to send the next row.
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &i, 0, nullptr);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, text, sizeof text, &textLength);
    for (const U16& t : kTexts) {
        // The extra unit copies the terminating NUL. Without it a short text would be followed by
        // whatever the buffer held before.
        std::copy(t.c_str(), t.c_str() + t.size() + 1, reinterpret_cast<char16_t*>(text));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
        ++i;
    }
    // Drops the pointers to the local parameter buffers before the statement is used for a query
    // without parameters.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    Exec(u"SELECT t FROM uni ORDER BY i");
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLWCHAR name[8];
    SQLSMALLINT nameLength = 0;
    // Both the 8 and nameLength count characters. The column was created as VARCHAR, yet this
    // driver describes it as a wide type.
    ASSERT_EQ(SQLDescribeColW(stmt, 1, name, 8, &nameLength, &type, &size, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_WVARCHAR);
    EXPECT_EQ(FromW(name, size_t(nameLength)), u"t");
    SQLWCHAR value[64];
    SQLLEN valueLength = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_WCHAR, value, sizeof value, &valueLength), SQL_SUCCESS);
    for (const U16& t : kTexts) {
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        // For example "😀 emoji" has 8 units, two of them for the emoji, and so 16 bytes.
        EXPECT_EQ(valueLength, SQLLEN(2 * t.size())) << "lengths of wide values count bytes";
        EXPECT_EQ(FromW(value, size_t(valueLength) / 2), t);
    }
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
}

TEST_F(UnicodeDriver, NamesAreCutBeforeASurrogatePair) {
    Exec(u"SELECT 1 AS \"ab😀\"");
    SQLWCHAR name[8];
    SQLSMALLINT length = 0;
    // Room for "ab", half the pair and the NUL: the pair is left out.
    ASSERT_EQ(SQLDescribeColW(stmt, 1, name, 4, &length, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Record(SQL_HANDLE_STMT, stmt).first, u"01004");
    // The name has 4 units, as the pair counts for two: the length tells what a large enough
    // buffer would need, without the NUL.
    EXPECT_EQ(length, 4) << "the whole name's characters";
    // The explicit count keeps the NUL in the expected string, so the comparison also proves that
    // the terminator directly follows "ab".
    EXPECT_EQ(FromW(name, 3), U16(u"ab\0", 3));
    // The label through SQLColAttributeW, whose lengths count bytes.
    SQLWCHAR label[16];
    SQLSMALLINT labelLength = 0;
    ASSERT_EQ(SQLColAttributeW(stmt, 1, SQL_DESC_LABEL, label, sizeof label, &labelLength, nullptr), SQL_SUCCESS);
    // The same 4 units, now counted as 8 bytes.
    EXPECT_EQ(labelLength, 8);
    EXPECT_EQ(FromW(label, 4), u"ab😀");
}

// vordad takes cursor names of ASCII letters, digits and '_' only.
TEST_F(UnicodeDriver, CursorNamesInCharacters) {
    ASSERT_EQ(SQLSetCursorNameW(stmt, W(u"curs_abc"), SQL_NTS), SQL_SUCCESS)
        << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    SQLWCHAR name[16];
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetCursorNameW(stmt, name, 16, &length), SQL_SUCCESS);
    EXPECT_EQ(FromW(name, size_t(length)), u"curs_abc");
    // Room for 5 characters holds "curs" and the NUL, while length still reports all 8 characters
    // of the name.
    ASSERT_EQ(SQLGetCursorNameW(stmt, name, 5, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(Record(SQL_HANDLE_STMT, stmt).first, u"01004");
    EXPECT_EQ(length, 8);
    EXPECT_EQ(FromW(name, 5), U16(u"curs\0", 5));
    EXPECT_EQ(SQLSetCursorNameW(stmt, W(u"curs_é"), SQL_NTS), SQL_ERROR);
}

TEST_F(UnicodeDriver, InvalidUtf16FromTheApplicationIsRefused) {
    // U+D83D is the first half of a surrogate pair and needs a second half after it. Here the
    // closing quote follows, so the statement is not valid UTF-16.
    const U16 lone = U16(u"SELECT '") + char16_t(0xD83D) + u"'";
    ASSERT_EQ(SQLExecDirectW(stmt, W(lone), SQL_NTS), SQL_ERROR);
    auto [state, message] = Record(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(state, u"22018");
    EXPECT_NE(message.find(u"not UTF-16"), U16::npos) << Narrow(message);
    // The statement is still usable.
    Exec(u"SELECT 1");
}

TEST_F(UnicodeDriver, InvalidUtf8FromTheServerBecomesReplacementCharacters) {
    if (vtest::VordadProcess::OnPostgres())
        GTEST_SKIP() << "PostgreSQL stores no invalid UTF-8";
    // The bytes are 'a', FF, which no UTF-8 text contains, 'b', and then E6 97, the start of a
    // three-byte character whose last byte is absent.
    Exec(u"SELECT CAST(X'61FF62E697' AS TEXT)");
    SQLWCHAR value[16];
    SQLLEN length = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_WCHAR, value, sizeof value, &length), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    // FF becomes one U+FFFD, and the two bytes of the unfinished character together become one as
    // well, not two.
    EXPECT_EQ(FromW(value, size_t(length) / 2), U16(u"a\uFFFDb\uFFFD"));
}

TEST_F(UnicodeDriver, ServerErrorTextsKeepTheirCharacters) {
    // The missing table's name has to survive both ways: to the server as UTF-8 in the statement,
    // and back to UTF-16 in the error message.
    ASSERT_EQ(SQLExecDirectW(stmt, W(u"SELECT * FROM \"無い表_Ω😀\""), SQL_NTS), SQL_ERROR);
    auto [state, message] = Record(SQL_HANDLE_STMT, stmt);
    EXPECT_NE(message.find(u"無い表_Ω😀"), U16::npos) << Narrow(message);
}

// unixODBC treats the Unicode driver as an ODBC 3 one and leaves to it what
// it maps for an ODBC 2 driver: SQL_C_WCHAR in SQLGetData, read in pieces.
TEST_F(UnicodeDriver, GetDataReadsWideTextInPieces) {
    const U16 text = u"é日本語Ωμέγα😀";
    Exec(u"SELECT '" + text + u"'");
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    U16 read;
    // Holds at most 3 units of text and a NUL. The text has 11 units, so full pieces take 3, 3 and
    // 3, and the last holds the two units of the emoji.
    SQLWCHAR piece[4];
    SQLLEN length = 0;
    SQLRETURN rc;
    // SQL_SUCCESS_WITH_INFO means that the piece was cut and more follows; the last piece returns
    // SQL_SUCCESS.
    while ((rc = SQLGetData(stmt, 1, SQL_C_WCHAR, piece, sizeof piece, &length)) == SQL_SUCCESS_WITH_INFO) {
        // For a cut piece length does not give the size of the piece but what was left to read, so
        // the units are counted up to the NUL.
        size_t units = 0;
        while (units < 4 && piece[units])
            ++units;
        read += FromW(piece, units);
    }
    // An error ends the loop too, and must not be taken for the last piece.
    ASSERT_EQ(rc, SQL_SUCCESS) << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    // Nothing was cut this time, so length is the size of this piece in bytes.
    read += FromW(piece, size_t(length) / 2);
    EXPECT_EQ(read, text);
}

// The row arrays, SQLFetchScroll and the ODBC 3 date and time types, which
// the manager no longer maps for this driver.
TEST_F(UnicodeDriver, Odbc3RowArraysAndDateTimeTypes) {
    Exec(u"CREATE TABLE rows3 (k INTEGER, t TIMESTAMP)");
    SQLFreeStmt(stmt, SQL_CLOSE);
    ASSERT_EQ(SQLPrepareW(stmt, W(u"INSERT INTO rows3 VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER k = 0;
    SQL_TIMESTAMP_STRUCT when{2024, 2, 29, 23, 59, 58, 0};
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &k, 0, nullptr);
    ASSERT_EQ(
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &when, 0, nullptr),
        SQL_SUCCESS);
    // k is itself the bound parameter, so the loop's counter is the value stored: keys 1 to 5,
    // each with the same timestamp.
    for (k = 1; k <= 5; ++k)
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    SQLULEN fetched = 0;
    // One entry for each row of a rowset. This array, keys and times must be at least as long as
    // the row array size set below, since a fetch fills that many.
    SQLUSMALLINT status[2];
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(2), 0), SQL_SUCCESS)
        << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0), SQL_SUCCESS);
    SQLULEN size = 0;
    ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &size, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(size, 2u);
    // The attributes set above outlast the closing of the cursor in Exec and apply to this query.
    Exec(u"SELECT k, t FROM rows3 ORDER BY k");
    SQLSMALLINT type = 0;
    SQLWCHAR name[8];
    ASSERT_EQ(SQLDescribeColW(stmt, 2, name, 8, nullptr, &type, nullptr, nullptr, nullptr), SQL_SUCCESS);
    EXPECT_EQ(type, SQL_TYPE_TIMESTAMP);
    SQLINTEGER keys[2];
    SQL_TIMESTAMP_STRUCT times[2];
    // Columns are bound as arrays, one per column, with the rows of a rowset in consecutive
    // elements.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, keys, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_TYPE_TIMESTAMP, times, sizeof times[0], nullptr), SQL_SUCCESS)
        << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    // SQLFetchScroll and SQLFetch take turns on one cursor, each a rowset.
    std::vector<SQLINTEGER> seen;
    // Five rows in rowsets of two: SQLFetchScroll gives 1 and 2, SQLFetch 3 and 4, SQLFetchScroll
    // 5 alone, and the fourth call SQL_NO_DATA.
    for (int call = 0;; ++call) {
        SQLRETURN rc = call % 2 ? SQLFetch(stmt) : SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0);
        if (rc == SQL_NO_DATA)
            break;
        ASSERT_EQ(rc, SQL_SUCCESS) << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
        ASSERT_EQ(fetched, call < 2 ? 2u : 1u);
        // Only the first fetched elements belong to this rowset; after the last fetch the second
        // element is not a new row.
        for (SQLULEN i = 0; i < fetched; ++i) {
            EXPECT_EQ(status[i], SQL_ROW_SUCCESS);
            EXPECT_EQ(times[i].year, 2024);
            EXPECT_EQ(times[i].second, 58);
            seen.push_back(keys[i]);
        }
    }
    EXPECT_EQ(seen, (std::vector<SQLINTEGER>{1, 2, 3, 4, 5}));
    // An attribute beyond those is refused with a record, and an explicit
    // descriptor is refused by the driver, which has none.
    EXPECT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(1), 0), SQL_ERROR);
    EXPECT_EQ(Record(SQL_HANDLE_STMT, stmt).first, u"HY092");
    SQLHDESC desc = SQL_NULL_HDESC;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, dbc, &desc), SQL_ERROR);
    // The record is on the connection, the parent handle, since no descriptor came into being to
    // carry it.
    EXPECT_EQ(Record(SQL_HANDLE_DBC, dbc).first, u"HYC00");
}

// Bound, as SQLGetData's SQL_C_WCHAR is the manager's own conversion.
// The application reads text as wide: the type catalogue lists the wide
// character types, ahead of the others as DATA_TYPE orders them.
TEST_F(UnicodeDriver, TheTypeCatalogueListsTheWideTypes) {
    // Returns column 2, DATA_TYPE, of each row of the catalogue for the type asked for. It closes
    // the cursor at the end so that it can be called again on the same statement. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    auto dataTypes = [&](SQLSMALLINT asked) {
        std::vector<int> codes;
        EXPECT_EQ(SQLGetTypeInfo(stmt, asked), SQL_SUCCESS) << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
        while (SQLFetch(stmt) == SQL_SUCCESS) {
            SQLSMALLINT code = 0;
            SQLLEN length = 0;
            SQLGetData(stmt, 2, SQL_C_SSHORT, &code, 0, &length);
            codes.push_back(code);
        }
        SQLFreeStmt(stmt, SQL_CLOSE);
        return codes;
    };
    std::vector<int> all = dataTypes(SQL_ALL_TYPES);
    // Must be an ASSERT: the comparison below takes the first three elements.
    ASSERT_GE(all.size(), 3u);
    const char* extensions = getenv("VORDO_TEST_EXTENSIONS");
    // Only "No", in any case, selects this branch; with the variable unset or set otherwise the
    // wide types are expected.
    if (extensions && strcasecmp(extensions, "No") == 0) {
        // A server that lists no wide types: the base catalogue, as the narrow driver's.
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [](int c) { return c <= -8; }), 0);
        // Asked for the wide type, the catalogue answers with the narrow one instead of an empty
        // result.
        EXPECT_EQ(dataTypes(SQL_WVARCHAR), (std::vector<int>{SQL_VARCHAR}));
        return;
    }
    // These are SQL_WLONGVARCHAR, SQL_WVARCHAR and SQL_WCHAR; in ascending order they come before
    // SQL_LONGVARCHAR, which is -1, and the positive codes of SQL_CHAR and SQL_VARCHAR.
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + 3), (std::vector<int>{-10, -9, -8}));
    for (int narrow : {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR})
        EXPECT_NE(std::find(all.begin(), all.end(), narrow), all.end()) << narrow;
    EXPECT_EQ(dataTypes(SQL_WVARCHAR), (std::vector<int>{SQL_WVARCHAR}));
    EXPECT_EQ(dataTypes(SQL_VARCHAR), (std::vector<int>{SQL_VARCHAR}));
}

TEST_F(UnicodeDriver, CatalogFunctionsTakeAndReturnWideNames) {
    Exec(u"CREATE TABLE \"表_Ω😀\" (\"列é\" INTEGER)");
    SQLWCHAR table[32], column[32];
    SQLLEN tableLength = 0, columnLength = 0;
    SQLFreeStmt(stmt, SQL_CLOSE);
    // The table name is a search pattern, in which '_' matches any one character, itself included.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLTablesW(stmt, nullptr, 0, nullptr, 0, W(u"表_Ω😀"), SQL_NTS, nullptr, 0)))
        << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    // Column 3 of this result is TABLE_NAME. Binding after the catalogue call is in time, as the
    // buffer is filled by SQLFetch.
    SQLBindCol(stmt, 3, SQL_C_WCHAR, table, sizeof table, &tableLength);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(FromW(table, size_t(tableLength) / 2), u"表_Ω😀");
    SQLFreeStmt(stmt, SQL_CLOSE);
    // Closing the cursor keeps bindings, so they are dropped separately before the statement gives
    // a result of another shape.
    SQLFreeStmt(stmt, SQL_UNBIND);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLColumnsW(stmt, nullptr, 0, nullptr, 0, W(u"表_Ω😀"), SQL_NTS, nullptr, 0)))
        << Narrow(Record(SQL_HANDLE_STMT, stmt).second);
    // In the result of SQLColumnsW column 3 is TABLE_NAME and column 4 COLUMN_NAME.
    SQLBindCol(stmt, 3, SQL_C_WCHAR, table, sizeof table, &tableLength);
    SQLBindCol(stmt, 4, SQL_C_WCHAR, column, sizeof column, &columnLength);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(FromW(table, size_t(tableLength) / 2), u"表_Ω😀");
    EXPECT_EQ(FromW(column, size_t(columnLength) / 2), u"列é");
}

// Clients, with no encoding settings.
class UnicodeClients : public UnicodeDriver {};

TEST_F(UnicodeClients, PyodbcWithNoSettings) {
    std::string python = vtest::PythonWithPyodbc();
    if (python.empty())
        GTEST_SKIP() << "no python3 with the pyodbc module (python3-pyodbc)";
    // The timeout turns a client that hangs into a failure, and 2>&1 puts its error text into the
    // output shown with it.
    auto [code, output] = vtest::RunCommand(vtest::SanitizerPrefix() + "timeout 120 " + python + " '" + kClients +
                                            "pyodbc_unicode_client.py' 'DSN=" + dsn + ";UID=demo;PWD=secret' 2>&1");
    EXPECT_EQ(code, 0) << output;
    // The closing line is required as well as exit code 0, so a script that ends early without an
    // error does not pass.
    EXPECT_NE(output.find("pyodbc unicode: all checks passed"), std::string::npos) << output;
}

// isql is a narrow application: the manager calls the narrow functions of
// the Unicode driver, which take and give the UTF-8 bytes.
TEST_F(UnicodeClients, IsqlStillWorks) {
    // The exit code of a pipeline is that of its last command, here isql and not echo.
    auto [code, output] = vtest::RunCommand("echo \"SELECT 'é 日本語 Ωμέγα 😀' AS t\" | " + vtest::SanitizerPrefix() +
                                            "isql -b -v -d'|' -c " + dsn + " demo secret 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("é 日本語 Ωμέγα 😀"), std::string::npos) << output;
}

// Node's odbc package binds its result columns, in SQL_C_WCHAR: the driver's
// own conversion, with no setting at all.
TEST_F(UnicodeClients, NodeOdbc) {
    const std::string modules = VORDO_CACHE_DIR "/node/node_modules";
    // Tries to load the package itself, so the test is skipped both without node and without a
    // usable module.
    if (!vtest::Succeeds("NODE_PATH='" + modules + "' node -e \"require('odbc')\""))
        GTEST_SKIP() << "no node with the odbc package in " << modules << " (scripts/bootstrap)";
    auto [code, output] =
        vtest::RunCommand(vtest::SanitizerPrefix() + "NODE_PATH='" + modules + "' timeout 60 node '" + kClients +
                          "node_client.js' 'DSN=" + dsn + ";UID=demo;PWD=secret' unicode 2>&1");
    EXPECT_EQ(code, 0) << output;
    // The whole output is compared, so a warning on the error stream also fails the test.
    EXPECT_EQ(output, "node unicode: ok\n");
}

// iusql, a wide application, shows the texts whole in a UTF-8 locale. In
// the C locale it widens each byte of its own input to one unit before any
// driver sees it, so there only ASCII survives.
TEST_F(UnicodeClients, IusqlInAUtf8Locale) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "iusql does not run under the sanitizer runtime";
#endif
    // LC_ALL stands after the pipe and so applies to iusql alone; echo just passes on the UTF-8
    // bytes of the command.
    auto [code, output] = vtest::RunCommand(
        "echo \"SELECT 'é 日本語 Ωμέγα 😀' AS t\" | LC_ALL=C.UTF-8 iusql -b -v -d'|' -c " + dsn + " demo secret 2>&1");
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("é 日本語 Ωμέγα 😀"), std::string::npos) << output;
}

}  // namespace
