// Results through the driver manager that must not depend on how rows
// travel: the system tier runs these with vordad's extensions in use and
// again with Extensions=No (VORDO_TEST_EXTENSIONS), on both engines, with
// the same expectations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/odbc_config.h"
#include "support/system_fixture.h"

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Case does not matter, so "No" and "no" both count; unset or any other value means the extensions
// are in use.
bool ExtensionsOff() {
    const char* e = getenv("VORDO_TEST_EXTENSIONS");
    return e && strcasecmp(e, "no") == 0;
}
bool OnPostgres() { return getenv("VORDO_TEST_POSTGRES") != nullptr; }

// A multiple of ten, as SetUp sends its rows in tens and sends no remainder after the loop.
constexpr int kRows = 300;

// The note of row k: every seventh row has one of 3000 bytes.
std::string Note(int k) { return k % 7 == 0 ? std::string(3000, static_cast<char>('a' + k % 26)) : std::string(); }

// A connection with a table of kRows rows and one statement handle. Row k holds k, "name k" and
// Note(k), with NULL stored where Note is empty: row 7 has 3000 times 'h', row 8 has NULL.
class RowsEitherWay : public vtest::SystemFixture {
protected:
    void SetUp() override {
        SystemFixture::SetUp();
        ASSERT_TRUE(SQL_SUCCEEDED(Connect())) << vtest::Diagnostic(SQL_HANDLE_DBC, dbc);
        Exec("CREATE TABLE rows_either (k INTEGER, name VARCHAR(20), note VARCHAR(4000))");
        // Ten rows a statement: each text stays well within the wire's limit.
        std::string values;
        for (int k = 1; k <= kRows; ++k) {
            std::string note = Note(k);
            values += (values.empty() ? "(" : ", (") + std::to_string(k) + ", 'name " + std::to_string(k) + "', " +
                      (note.empty() ? std::string("NULL") : "'" + note + "'") + ")";
            // Ten rows in sequence hold one or two multiples of 7, so a statement carries at most
            // 6000 bytes of notes.
            if (k % 10 == 0) {
                Exec("INSERT INTO rows_either VALUES " + values);
                values.clear();
            }
        }
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    void TearDown() override {
        // The statement belongs to dbc, so it goes before the base class tears the connection
        // down.
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SystemFixture::TearDown();
    }
    std::string Error() { return vtest::Diagnostic(SQL_HANDLE_STMT, stmt); }
    // A failed assertion leaves only Run, not the test that called it; the test goes on with the
    // failure recorded.
    void Run(const char* sql) { ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, Sql(sql), SQL_NTS))) << sql << Error(); }

    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// The expected line is matched word for word, so a change to the extensions or their order has to
// be made in both texts. Extensions=No alters only the "in use" part, not what is offered.
TEST_F(RowsEitherWay, TheTraceNamesTheProtocolInUse) {
    std::string trace = vtest::ReadFile(vtest::OdbcConfig::Get().TracePath());
    const char* line =
        ExtensionsOff()
            ? "P2: extensions: offered block-fetch/1 long-text/1 batch-execute/1 first-block/1 native-sql/1 cancel/1 "
              "query-timeout/1 catalogs/1 catalog-nulls/1 server-facts/1 describe-param/1 wide-types/1 "
              "more-results/1 notices/1, in use none (Extensions=No)\n"
            : "P2: extensions: offered block-fetch/1 long-text/1 batch-execute/1 first-block/1 native-sql/1 cancel/1 "
              "query-timeout/1 catalogs/1 catalog-nulls/1 server-facts/1 describe-param/1 wide-types/1 "
              "more-results/1 notices/1, in use block-fetch/1 long-text/1 batch-execute/1 first-block/1 "
              "native-sql/1 cancel/1 query-timeout/1 catalogs/1 catalog-nulls/1 server-facts/1 describe-param/1 "
              "wide-types/1 more-results/1 notices/1\n";
    EXPECT_NE(trace.find(line), std::string::npos) << line;
    char version[128] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_DBMS_VER, version, sizeof version, &length), SQL_SUCCESS);
    EXPECT_EQ(std::string(version).find('\n'), std::string::npos) << version;
    // With server-facts, the engine's version in ODBC's form comes first.
    size_t at = ExtensionsOff() ? 0 : 11;
    // A version in the form 03.45.0000 takes ten characters and one separator follows, which puts
    // "vordad " at 11.
    EXPECT_EQ(std::string(version).find("vordad ", 0), at) << version;
}

// Every reply starts with its return code: its trace lines count the round
// trips of what runs.
size_t RoundTrips(const std::function<void()>& run) {
    std::string path = vtest::OdbcConfig::Get().TracePath();
    // Only what is added after this point is counted, which relies on the trace file growing and
    // not being rewritten during run.
    size_t before = vtest::ReadFile(path).size();
    run();
    std::string trace = vtest::ReadFile(path).substr(before);
    size_t count = 0;
    for (size_t at = trace.find("returnCode.GetElement"); at != std::string::npos;
         at = trace.find("returnCode.GetElement", at + 1))
        ++count;
    return count;
}

// A small result is one round trip with the extensions: the execution
// brings the rows and the end, and the cursor the server closed at its end
// needs no close; an insert's row count comes with its execution too.
TEST_F(RowsEitherWay, ASmallResultIsOneRoundTrip) {
    SQLINTEGER one = 0;
    // Counts the whole life of the result, from execution through the fetch that finds the end to
    // the close.
    size_t select = RoundTrips([&] {
        Run("SELECT 1");
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
        ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &one, 0, nullptr), SQL_SUCCESS) << Error();
        ASSERT_EQ(SQLFetch(stmt), SQL_NO_DATA);
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS) << Error();
    });
    EXPECT_EQ(one, 1);
    SQLLEN count = 0;
    size_t insert = RoundTrips([&] {
        // This row stays in the table, so the prepared count below gives 301, not 300.
        Run("INSERT INTO rows_either (k) VALUES (1000)");
        ASSERT_EQ(SQLRowCount(stmt, &count), SQL_SUCCESS) << Error();
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS) << Error();
    });
    EXPECT_EQ(count, 1);
    // Prepared, executed twice with a close between: one round trip each.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql("SELECT COUNT(*) FROM rows_either"), SQL_NTS))) << Error();
    // SQLPrepare ran before the counting began, so only the two executions and what follows each
    // are measured.
    size_t prepared = RoundTrips([&] {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << Error();
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
            ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &one, 0, nullptr), SQL_SUCCESS) << Error();
            ASSERT_EQ(SQLFetch(stmt), SQL_NO_DATA);
            ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS) << Error();
        }
    });
    EXPECT_EQ(one, kRows + 1);
    if (ExtensionsOff()) {
        // Execution, the row, its value, the end and its record, the close.
        EXPECT_EQ(select, 6u);
        EXPECT_EQ(insert, 3u);
        // The six steps of the select, done twice.
        EXPECT_EQ(prepared, 12u);
    } else {
        EXPECT_EQ(select, 1u);
        EXPECT_EQ(insert, 1u);
        EXPECT_EQ(prepared, 2u);
    }
}

// Mixes both ways of reading on each row: the first two columns are bound, while the note is read
// in pieces by SQLGetData.
TEST_F(RowsEitherWay, BoundAndReadInPiecesRowByRow) {
    Run("SELECT k, name, note FROM rows_either ORDER BY k");
    SQLINTEGER k = 0;
    // Room for five characters and the terminator. Even "name 1" has six, so each row is cut and
    // each fetch returns SQL_SUCCESS_WITH_INFO.
    char name[6];
    SQLLEN nameLength = 0;
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, &k, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength), SQL_SUCCESS);
    int rows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(stmt)) != SQL_NO_DATA) {
        ++rows;
        ASSERT_EQ(rc, SQL_SUCCESS_WITH_INFO) << "the name is cut: " << Error();
        ASSERT_EQ(k, rows);
        std::string full = "name " + std::to_string(rows);
        // The indicator gives the full length, not the cut one: 6 for "name 1", although the
        // buffer receives "name ".
        EXPECT_EQ(nameLength, static_cast<SQLLEN>(full.size()));
        EXPECT_EQ(std::string(name), full.substr(0, 5));
        SQLULEN number = 0;
        ASSERT_EQ(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_NUMBER, &number, 0, nullptr), SQL_SUCCESS) << Error();
        EXPECT_EQ(number, SQLULEN(rows));
        std::string note;
        char piece[1024];
        SQLLEN length = 0;
        SQLRETURN part;
        // A call brings at most 1023 characters and a terminator, so a note of 3000 arrives as
        // 1023, 1023 and 954, and the fourth call returns SQL_NO_DATA. A NULL note shows in length
        // on the first call and leaves note empty, as Note() has it.
        while ((part = SQLGetData(stmt, 3, SQL_C_CHAR, piece, sizeof piece, &length)) != SQL_NO_DATA) {
            ASSERT_TRUE(SQL_SUCCEEDED(part)) << Error();
            if (length == SQL_NULL_DATA)
                break;
            note += piece;
        }
        ASSERT_EQ(note, Note(rows)) << "row " << rows;
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA) << "and again at the end";
}

TEST_F(RowsEitherWay, MaxRowsAndMaxLength) {
    // Integer attributes travel in the pointer argument itself; 25 is the value, not an address.
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(25), 0), SQL_SUCCESS) << Error();
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_MAX_LENGTH, reinterpret_cast<SQLPOINTER>(100), 0), SQL_SUCCESS) << Error();
    Run("SELECT k, note FROM rows_either ORDER BY k");
    int rows = 0;
    // Any result other than SQL_SUCCESS ends the loop, so an early error shows up in the row count
    // checked after it.
    while (SQLFetch(stmt) == SQL_SUCCESS) {
        ++rows;
        char note[4096];
        SQLLEN length = 0;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 2, SQL_C_CHAR, note, sizeof note, &length))) << Error();
        if (rows % 7 == 0) {
            // The limit applies before the length is reported: rows 7, 14 and 21 give 100, not
            // 3000.
            EXPECT_EQ(length, 100);
            EXPECT_EQ(std::string(note), Note(rows).substr(0, 100));
        } else {
            EXPECT_EQ(length, SQL_NULL_DATA);
        }
    }
    EXPECT_EQ(rows, 25);
}

TEST_F(RowsEitherWay, AnErrorInTheMiddleOfAResult) {
    if (OnPostgres())
        GTEST_SKIP() << "PostgreSQL fails such a query at its execution";
    // Row 4's value leaves the range of the column's type: the fetch fails
    // when the column is bound; unbound and not read on the row before,
    // SQLGetData of it does.
    for (bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "bound" : "read by SQLGetData");
        // For k = 4, -9223372036854775807 - 4 passes the 64-bit minimum, so SQLite goes on in
        // floating point and abs gives 2^63, one more than the largest SQL_C_SBIGINT. The other
        // rows return k itself.
        Run("SELECT k, CASE WHEN k = 4 THEN abs(-9223372036854775807 - k + 3) ELSE k END FROM rows_either ORDER BY k");
        SQLBIGINT value = 0;
        if (bound) {
            ASSERT_EQ(SQLBindCol(stmt, 2, SQL_C_SBIGINT, &value, 0, nullptr), SQL_SUCCESS);
        }
        for (int k = 1; k <= 3; ++k) {
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << k << Error();
            if (!bound && k == 3)
                continue;
            if (!bound) {
                ASSERT_EQ(SQLGetData(stmt, 2, SQL_C_SBIGINT, &value, 0, nullptr), SQL_SUCCESS) << Error();
            }
            EXPECT_EQ(value, k);
        }
        if (bound) {
            EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
        } else {
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
            EXPECT_EQ(SQLGetData(stmt, 2, SQL_C_SBIGINT, &value, 0, nullptr), SQL_ERROR);
        }
        std::string error = Error();
        EXPECT_NE(error.find("of column 2"), std::string::npos) << error;
        if (bound) {
            // A value that cannot be converted costs only its own row: the cursor has moved past
            // row 4, so this fetch brings row 5.
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << "the next row follows: " << Error();
            EXPECT_EQ(value, 5);
        }
        ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
        // Without this, value would still be bound in the second pass, and the fetch of row 4
        // would fail there instead of SQLGetData.
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
    }
    // The engine itself fails at row 4 ('name 4' is no JSON).
    Run("SELECT k, CASE WHEN k = 4 THEN json(name) ELSE k END FROM rows_either");
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << k << Error();
    // Here the engine cannot compute the row at all, so the fetch fails although no column is
    // bound.
    EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
    EXPECT_NE(Error().find("JSON"), std::string::npos) << Error();
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
}

// A SQLGetData that fails leaves the cursor where it was: the next fetch
// brings the next row, whose values read as ever.
TEST_F(RowsEitherWay, AFailedGetDataLeavesTheNextFetch) {
    // Conversions that cannot succeed on the first row: 1000 does not fit an unsigned byte, and
    // "name 1" is neither a date nor a bit.
    struct Case {
        SQLSMALLINT column;
        SQLSMALLINT type;
    } cases[] = {{1, SQL_C_UTINYINT}, {2, SQL_C_DATE}, {2, SQL_C_BIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Run("SELECT k * 1000, name, note FROM rows_either WHERE k <= 3 ORDER BY k");
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
        char buffer[64];
        SQLLEN length = 0;
        EXPECT_EQ(SQLGetData(stmt, c.column, c.type, buffer, sizeof buffer, &length), SQL_ERROR);
        ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
        SQLINTEGER k = 0;
        ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &k, 0, nullptr), SQL_SUCCESS) << Error();
        // 2000 is the second row's value, so the failed read neither repeated a row nor skipped
        // one.
        EXPECT_EQ(k, 2000);
        ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    }
}

// A text over 65535 bytes: run whole with the extensions, refused before
// anything is sent without them.
TEST_F(RowsEitherWay, ALongStatementText) {
    // No name equals the hundred thousand z's, so the condition holds for all the rows and the
    // count is kRows.
    std::string text = "SELECT COUNT(*) FROM rows_either WHERE name <> '" + std::string(100000, 'z') + "'";
    SQLRETURN rc = SQLExecDirect(stmt, Sql(text.c_str()), SQL_NTS);
    if (ExtensionsOff()) {
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_NE(Error().find("statement text too long"), std::string::npos) << Error();
        return;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Error();
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
    SQLINTEGER count = 0;
    ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_LONG, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, kRows);
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    // The same text again through prepare and execute, which take it by another call than
    // SQLExecDirect.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(stmt, Sql(text.c_str()), SQL_NTS))) << Error();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(stmt))) << Error();
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error();
}

TEST_F(RowsEitherWay, RowsetsAndATransactionRolledBack) {
    // With autocommit off, the DELETE stays in an open transaction that the rollback below can
    // undo.
    ASSERT_EQ(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS);
    Run("DELETE FROM rows_either WHERE k > 100");
    // The size has to match the row array size set below, since each fetch may write that many
    // keys.
    SQLINTEGER keys[64];
    SQLULEN fetched = 0;
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(64), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
    Run("SELECT k FROM rows_either ORDER BY k");
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_LONG, keys, 0, nullptr), SQL_SUCCESS);
    std::vector<SQLULEN> sizes;
    int next = 1;
    // A rowset that is only partly filled still returns SQL_SUCCESS; the fetch after it returns
    // SQL_NO_DATA and ends the loop.
    while (SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0) == SQL_SUCCESS) {
        sizes.push_back(fetched);
        for (SQLULEN i = 0; i < fetched; ++i)
            ASSERT_EQ(keys[i], next++);
    }
    // The DELETE leaves keys 1 to 100: one full rowset of 64 and the remaining 36.
    EXPECT_EQ(sizes, (std::vector<SQLULEN>{64, 36}));
    ASSERT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
    ASSERT_EQ(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
    // All 300 rows are counted only if the rollback brought back the 200 deleted ones.
    EXPECT_EQ(QueryLong("SELECT COUNT(*) FROM rows_either"), kRows);
}

}  // namespace
