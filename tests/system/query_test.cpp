// Queries through the unixODBC driver manager against a real vordad: values
// of every type in and out in every C type that applies, data at execution,
// row counts, server errors, and isql running a script.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <vector>

#include "support/commands.h"
#include "support/files.h"
#include "support/hex.h"
#include "support/odbc_config.h"
#include "support/vordad_process.h"

namespace {

// The pointer refers to the string's own buffer, so it is good only while text lives. A temporary
// such as "INSERT INTO " + name lasts until the end of the full expression, which covers the ODBC
// call it is passed to; don't keep the result in a variable. The const_cast is there because ODBC
// declares its text inputs non-const.
SQLCHAR* Sql(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// Copies the object's bytes as they lie in memory, so that a number, a date structure and a text
// all fit the one std::string of a CValue and can be compared byte by byte. Use it only with plain
// types without padding, as padding bytes would be compared too.
template <class T>
std::string Raw(const T& v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
// The parameter's type fixes the width: Long(-1234) is four bytes, Short(-1234) two. Long also
// serves SQL_C_ULONG in the table, because 2147483647 has the same bits signed and unsigned.
std::string Long(SQLINTEGER v) { return Raw(v); }
std::string Short(SQLSMALLINT v) { return Raw(v); }
std::string Tiny(SQLSCHAR v) { return Raw(v); }
std::string UTiny(SQLCHAR v) { return Raw(v); }
std::string Double(SQLDOUBLE v) { return Raw(v); }
std::string Float(SQLREAL v) { return Raw(v); }
std::string Date(int y, int m, int d) {
    // Braces refuse a narrowing conversion from int, hence a cast for each member.
    DATE_STRUCT v{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m), static_cast<SQLUSMALLINT>(d)};
    return Raw(v);
}
std::string Time(int h, int m, int s) {
    TIME_STRUCT v{static_cast<SQLUSMALLINT>(h), static_cast<SQLUSMALLINT>(m), static_cast<SQLUSMALLINT>(s)};
    return Raw(v);
}
// The fraction counts nanoseconds: 250000000 is the .250 of "13:45:07.250" in the table below.
std::string Stamp(int y, int mo, int d, int h, int mi, int s, SQLUINTEGER fraction) {
    TIMESTAMP_STRUCT v{static_cast<SQLSMALLINT>(y),
                       static_cast<SQLUSMALLINT>(mo),
                       static_cast<SQLUSMALLINT>(d),
                       static_cast<SQLUSMALLINT>(h),
                       static_cast<SQLUSMALLINT>(mi),
                       static_cast<SQLUSMALLINT>(s),
                       fraction};
    return Raw(v);
}

// A C value: its type and the bytes of its buffer (for SQL_C_CHAR the text,
// for SQL_C_BINARY the bytes, without terminator).
struct CValue {
    SQLSMALLINT cType;
    std::string bytes;
};
// True for the C types whose size the C type alone doesn't tell. Their length must be given with a
// parameter and taken from the length output on a read.
bool Variable(SQLSMALLINT cType) { return cType == SQL_C_CHAR || cType == SQL_C_BINARY; }

struct TypeCase {
    const char* declared;  // the column's declared type
    SQLSMALLINT sqlType;   // the parameter's SQL type
    SQLULEN precision;
    SQLSMALLINT scale;
    // Must not be empty: the first entry also supplies the C type for the NULL row and the value
    // for EveryTypeInOneRow.
    std::vector<CValue> inputs;  // each stores the same value
    // The first entry is what EveryTypeInOneRow reads, and it compares the bytes without
    // ExpectedHere. For REAL the first must therefore not be SQL_C_DEFAULT, which differs between
    // the engines.
    std::vector<CValue> reads;   // that value read back in each C type
};

// The length is passed because the first byte is zero: built from the literal alone, the string
// would be empty. Both byte strings must stay above kTypes, which copies them while it is
// initialised.
const std::string kBytes("\x00\x7f\x80\xff", 4);
const std::string kVarBytes("\x01\x00\x02\x00\x03", 5);

// One case a line, as laid out by hand.
// clang-format off
const TypeCase kTypes[] = {
    {"INTEGER", SQL_INTEGER, 10, 0,
     {{SQL_C_LONG, Long(-123456)}, {SQL_C_SLONG, Long(-123456)}, {SQL_C_DOUBLE, Double(-123456)},
      {SQL_C_FLOAT, Float(-123456)}},
     {{SQL_C_LONG, Long(-123456)}, {SQL_C_SLONG, Long(-123456)}, {SQL_C_DEFAULT, Long(-123456)},
      {SQL_C_CHAR, "-123456"}, {SQL_C_DOUBLE, Double(-123456)}, {SQL_C_FLOAT, Float(-123456)}}},
    {"INT", SQL_INTEGER, 10, 0,
     {{SQL_C_CHAR, "2147483647"}, {SQL_C_ULONG, Long(2147483647)}, {SQL_C_DOUBLE, Double(2147483647)}},
     {{SQL_C_LONG, Long(2147483647)}, {SQL_C_ULONG, Long(2147483647)}, {SQL_C_CHAR, "2147483647"}}},
    {"SMALLINT", SQL_SMALLINT, 5, 0,
     {{SQL_C_SHORT, Short(-1234)}, {SQL_C_SSHORT, Short(-1234)}, {SQL_C_LONG, Long(-1234)}},
     {{SQL_C_SHORT, Short(-1234)}, {SQL_C_SSHORT, Short(-1234)}, {SQL_C_DEFAULT, Short(-1234)},
      {SQL_C_LONG, Long(-1234)}, {SQL_C_CHAR, "-1234"}, {SQL_C_DOUBLE, Double(-1234)}}},
    {"TINYINT", SQL_TINYINT, 3, 0,
     {{SQL_C_TINYINT, Tiny(100)}, {SQL_C_STINYINT, Tiny(100)}, {SQL_C_UTINYINT, UTiny(100)}, {SQL_C_SHORT, Short(100)},
      {SQL_C_CHAR, "100"}},
     {{SQL_C_TINYINT, Tiny(100)}, {SQL_C_STINYINT, Tiny(100)}, {SQL_C_UTINYINT, UTiny(100)},
      {SQL_C_DEFAULT, Tiny(100)}, {SQL_C_SHORT, Short(100)}, {SQL_C_CHAR, "100"}}},
    {"BIGINT", SQL_BIGINT, 19, 0,
     {{SQL_C_CHAR, "123456789012"}, {SQL_C_DOUBLE, Double(123456789012.0)}},
     {{SQL_C_CHAR, "123456789012"}, {SQL_C_DEFAULT, "123456789012"}, {SQL_C_DOUBLE, Double(123456789012.0)}}},
    {"BIT", SQL_BIT, 1, 0,
     {{SQL_C_BIT, UTiny(1)}, {SQL_C_LONG, Long(1)}, {SQL_C_CHAR, "1"}},
     {{SQL_C_BIT, UTiny(1)}, {SQL_C_DEFAULT, UTiny(1)}, {SQL_C_LONG, Long(1)}, {SQL_C_CHAR, "1"}}},
    {"REAL", SQL_REAL, 7, 0,
     {{SQL_C_FLOAT, Float(2.5f)}, {SQL_C_DOUBLE, Double(2.5)}, {SQL_C_CHAR, "2.5"}},
     {{SQL_C_FLOAT, Float(2.5f)}, {SQL_C_DEFAULT, Float(2.5f)}, {SQL_C_DOUBLE, Double(2.5)}, {SQL_C_CHAR, "2.5"}}},
    {"FLOAT", SQL_FLOAT, 15, 0,
     {{SQL_C_DOUBLE, Double(-0.125)}, {SQL_C_FLOAT, Float(-0.125f)}, {SQL_C_CHAR, "-0.125"}},
     {{SQL_C_DOUBLE, Double(-0.125)}, {SQL_C_DEFAULT, Double(-0.125)}, {SQL_C_FLOAT, Float(-0.125f)},
      {SQL_C_CHAR, "-0.125"}}},
    {"DOUBLE", SQL_DOUBLE, 15, 0,
     {{SQL_C_DOUBLE, Double(1e100)}},
     {{SQL_C_DOUBLE, Double(1e100)}, {SQL_C_DEFAULT, Double(1e100)}}},
    {"NUMERIC(10,2)", SQL_NUMERIC, 10, 2,
     {{SQL_C_CHAR, "12345.25"}, {SQL_C_DOUBLE, Double(12345.25)}},
     {{SQL_C_CHAR, "12345.25"}, {SQL_C_DEFAULT, "12345.25"}, {SQL_C_DOUBLE, Double(12345.25)}}},
    {"DECIMAL(8,3)", SQL_DECIMAL, 8, 3,
     {{SQL_C_CHAR, "-4.125"}, {SQL_C_DOUBLE, Double(-4.125)}},
     {{SQL_C_CHAR, "-4.125"}, {SQL_C_DOUBLE, Double(-4.125)}}},
    {"CHAR(5)", SQL_CHAR, 5, 0,
     {{SQL_C_CHAR, "abcde"}, {SQL_C_BINARY, "abcde"}},
     {{SQL_C_CHAR, "abcde"}, {SQL_C_DEFAULT, "abcde"}, {SQL_C_BINARY, "abcde"}}},
    {"BINARY(4)", SQL_BINARY, 4, 0,
     {{SQL_C_BINARY, kBytes}},
     {{SQL_C_BINARY, kBytes}, {SQL_C_DEFAULT, kBytes}}},
    {"VARCHAR(40)", SQL_VARCHAR, 40, 0,
     {{SQL_C_CHAR, "hello, world"}, {SQL_C_BINARY, "hello, world"}},
     {{SQL_C_CHAR, "hello, world"}, {SQL_C_DEFAULT, "hello, world"}, {SQL_C_BINARY, "hello, world"}}},
    {"TEXT", SQL_LONGVARCHAR, 100000, 0,
     {{SQL_C_CHAR, std::string(3000, 'x') + "end"}},
     {{SQL_C_CHAR, std::string(3000, 'x') + "end"}, {SQL_C_BINARY, std::string(3000, 'x') + "end"}}},
    {"VARBINARY(16)", SQL_VARBINARY, 16, 0,
     {{SQL_C_BINARY, kVarBytes}},
     {{SQL_C_BINARY, kVarBytes}, {SQL_C_DEFAULT, kVarBytes}}},
    {"BLOB", SQL_LONGVARBINARY, 100000, 0,
     {{SQL_C_BINARY, kBytes}},
     {{SQL_C_BINARY, kBytes}, {SQL_C_DEFAULT, kBytes}}},
    {"DATE", SQL_DATE, 10, 0,
     {{SQL_C_DATE, Date(2024, 2, 29)}, {SQL_C_CHAR, "2024-02-29"}, {SQL_C_TIMESTAMP, Stamp(2024, 2, 29, 0, 0, 0, 0)}},
     {{SQL_C_DATE, Date(2024, 2, 29)}, {SQL_C_DEFAULT, Date(2024, 2, 29)}, {SQL_C_CHAR, "2024-02-29"},
      {SQL_C_TIMESTAMP, Stamp(2024, 2, 29, 0, 0, 0, 0)}}},
    {"TIME", SQL_TIME, 8, 0,
     {{SQL_C_TIME, Time(13, 45, 7)}, {SQL_C_CHAR, "13:45:07"}},
     {{SQL_C_TIME, Time(13, 45, 7)}, {SQL_C_DEFAULT, Time(13, 45, 7)}, {SQL_C_CHAR, "13:45:07"}}},
    {"TIMESTAMP", SQL_TIMESTAMP, 23, 3,
     {{SQL_C_TIMESTAMP, Stamp(2024, 2, 29, 13, 45, 7, 250000000)}, {SQL_C_CHAR, "2024-02-29 13:45:07.250"}},
     {{SQL_C_TIMESTAMP, Stamp(2024, 2, 29, 13, 45, 7, 250000000)},
      {SQL_C_DEFAULT, Stamp(2024, 2, 29, 13, 45, 7, 250000000)}, {SQL_C_CHAR, "2024-02-29 13:45:07.250"}}},
    {"DATETIME", SQL_TIMESTAMP, 23, 3,
     {{SQL_C_TIMESTAMP, Stamp(1999, 12, 31, 0, 0, 0, 0)}, {SQL_C_DATE, Date(1999, 12, 31)}},
     {{SQL_C_TIMESTAMP, Stamp(1999, 12, 31, 0, 0, 0, 0)}, {SQL_C_DATE, Date(1999, 12, 31)},
      {SQL_C_TIME, Time(0, 0, 0)}, {SQL_C_CHAR, "1999-12-31 00:00:00"}}},
};
// clang-format on

class SystemQuery : public testing::Test {
protected:
    // Runs from the server to the statement, each step needing the one before. A failed ASSERT
    // here leaves the later handles null and the test body unrun.
    void SetUp() override {
        server = vtest::VordadProcess::OnDatabase(dir.File("query.db"));
        ASSERT_TRUE(server->Started()) << "vordad did not start: " << server->LogText();
        // The port makes the name differ between servers that run at the same time.
        dsn = "query" + std::to_string(server->Port());
        vtest::OdbcConfig::Get().AddDataSource(dsn, {{"Server", "127.0.0.1"}, {"Service", server->Service()}});
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
        // The version has to be set before a connection can be allocated from the environment.
        // Version 2 goes with the ODBC 2 calls and type codes used here, such as SQLError,
        // SQL_DATE and SQL_C_TIMESTAMP.
        ASSERT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0),
                  SQL_SUCCESS);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc, Sql(dsn), SQL_NTS, Sql("demo"), SQL_NTS, Sql("secret"), SQL_NTS)))
            << Error(SQL_NULL_HSTMT);
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    // Also runs when SetUp failed half way, so each handle is checked. Handles go from child to
    // parent, and the connection must be disconnected before it can be freed. The server member is
    // still alive at this point.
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
    // The first record of the statement (or the connection), as SQLError gives it.
    std::string Error(SQLHSTMT on) {
        SQLCHAR state[6] = "", message[512] = "";
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        // Reading a record removes it, so a second call returns the next one, or an empty string
        // when none is left. With a null statement the connection's records are read, as SetUp
        // does after a failed connect.
        if (SQLError(SQL_NULL_HENV, dbc, on, state, &native, message, sizeof message, &length) != SQL_SUCCESS)
            return "";
        return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
    }
    // For statements whose result doesn't matter. It runs on the shared stmt, so it replaces
    // whatever was prepared there and must not be called while a cursor is open. A failed ASSERT
    // returns from Exec only; the calling test goes on.
    void Exec(const std::string& sql) {
        SQLRETURN rc = SQLExecDirect(stmt, Sql(sql), SQL_NTS);
        ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA_FOUND) << sql << ": " << rc << " " << Error(stmt);
        // Closes any cursor so that the same handle can run the next statement.
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }

    vtest::TempDir dir;
    // Declared after dir and so destroyed before it: the folder with the database file outlives
    // the server object.
    std::unique_ptr<vtest::VordadProcess> server;
    std::string dsn;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
};

// The declaration of a type case on the server's engine: PostgreSQL spells
// some types its own way and has no one-byte integer (empty: no case).
std::string DeclaredHere(const TypeCase& t) {
    if (!vtest::VordadProcess::OnPostgres())
        return t.declared;
    // Keys are compared with the whole declared text, size included. Changing BINARY(4) in kTypes
    // to another size means changing it here too, or PostgreSQL gets the SQLite spelling.
    static const std::pair<std::string, std::string> kSpellings[] = {
        {"TINYINT", ""},   {"DOUBLE", "DOUBLE PRECISION"}, {"BINARY(4)", "BYTEA"}, {"VARBINARY(16)", "BYTEA"},
        {"BLOB", "BYTEA"}, {"DATETIME", "TIMESTAMP"},      {"BIT", "BOOLEAN"}};
    for (const auto& [sqlite, postgres] : kSpellings)
        if (sqlite == t.declared)
            return postgres;
    return t.declared;
}

// What a read delivers on the server's engine: SQLite keeps a REAL as a
// double, which the default C type then is.
std::string ExpectedHere(const TypeCase& t, const CValue& read) {
    // Three conditions must meet for the expectation to change: the default C type, a REAL column
    // and SQLite. An explicit SQL_C_FLOAT read of the same column still gives four bytes.
    if (read.cType != SQL_C_DEFAULT || std::string(t.declared) != "REAL" || vtest::VordadProcess::OnPostgres())
        return read.bytes;
    SQLREAL single = 0;
    // The table holds the four bytes of 2.5f; they are turned back into a float and widened to the
    // eight bytes of a double. That is exact, as a double represents every float.
    memcpy(&single, read.bytes.data(), sizeof single);
    return Double(single);
}

// What a read delivered: the bytes of the buffer the length output covers.
std::string Delivered(const CValue& expected, const char* buffer, SQLLEN length) {
    // The same marker stands in the tests' expected strings for a NULL row, so a NULL where a
    // value belongs, or the reverse, shows up as a plain difference.
    if (length == SQL_NULL_DATA)
        return "<NULL>";
    // Text, binary and default reads are cut at the reported length, so a wrong length fails the
    // comparison. For the other types the size of the expected value decides: SQL_C_LONG compares
    // four bytes whatever the length output says.
    size_t n = Variable(expected.cType) || expected.cType == SQL_C_DEFAULT ? static_cast<size_t>(length)
                                                                           : expected.bytes.size();
    return std::string(buffer, n);
}

// Each type gets its own table, filled with one row per input and a NULL row, then read in full
// once per C type and way of reading. INTEGER has four inputs and six reads: five rows, selected
// twelve times.
TEST_F(SystemQuery, EveryTypeInAndOutInEveryCType) {
    int table = 0;
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(t.declared);
        // Counted before the skip below, so the number is the type's place in kTypes on both
        // engines. On PostgreSQL t4, the TINYINT, is simply absent.
        std::string name = "t" + std::to_string(++table);
        std::string declared = DeclaredHere(t);
        if (declared.empty())
            continue;
        Exec("CREATE TABLE " + name + " (k INTEGER, v " + declared + ")");
        ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO " + name + " (k, v) VALUES (?, ?)"), SQL_NTS), SQL_SUCCESS)
            << Error(stmt);
        SQLINTEGER key = 0;
        SQLLEN keyLength = 0;
        // Bound once for all rows: key and keyLength outlive the loop, and the driver reads them
        // at SQLExecute, so assigning key is enough to change the row.
        ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, 0, &keyLength),
                  SQL_SUCCESS);
        // Every input, then a NULL.
        for (size_t i = 0; i <= t.inputs.size(); ++i) {
            // The pass after the last input stores NULL. It borrows the C type and buffer of the
            // first input, whose content doesn't matter once the length says SQL_NULL_DATA.
            bool null = i == t.inputs.size();
            const CValue& in = t.inputs[null ? 0 : i];
            // A copy, because SQLBindParameter takes a non-const pointer.
            std::string value = in.bytes;
            SQLLEN length = null ? SQL_NULL_DATA : Variable(in.cType) ? SQLLEN(value.size()) : 0;
            key = static_cast<SQLINTEGER>(i);
            // Bound again in every pass, because value and length are new variables each time.
            // SQLExecute reads through these pointers, so it has to come before the end of the
            // same pass.
            ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, in.cType, t.sqlType, t.precision, t.scale,
                                       value.data(), SQLLEN(value.size()), &length),
                      SQL_SUCCESS);
            SQLRETURN rc = SQLExecute(stmt);
            EXPECT_EQ(rc, SQL_SUCCESS) << "input " << i << " C type " << in.cType << ": " << Error(stmt);
        }
        // The last pass's value and length are gone by now; the statement must forget them before
        // it executes anything else.
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);

        // k is the input's index, so rows come back in input order with the NULL row last. The
        // loop below relies on this to choose the expected value.
        const std::string select = "SELECT v FROM " + name + " ORDER BY k";
        for (const CValue& out : t.reads) {
            for (bool bound : {true, false}) {
                SCOPED_TRACE(std::string(bound ? "SQLBindCol" : "SQLGetData") + " C type " + std::to_string(out.cType));
                ASSERT_EQ(SQLExecDirect(stmt, Sql(select), SQL_NTS), SQL_SUCCESS) << Error(stmt);
                // The spare 64 bytes hold a text's terminator and a default type wider than the
                // table says: a REAL read as a double needs eight bytes where the entry has four.
                std::vector<char> buffer(out.bytes.size() + 64);
                SQLLEN length = 0;
                if (bound) {
                    ASSERT_EQ(SQLBindCol(stmt, 1, out.cType, buffer.data(), SQLLEN(buffer.size()), &length),
                              SQL_SUCCESS);
                }
                for (size_t row = 0; row <= t.inputs.size(); ++row) {
                    // All rows but the last hold the same value, so without this a fetch that
                    // wrote nothing would pass on what the previous row left behind.
                    std::fill(buffer.begin(), buffer.end(), '#');
                    SQLRETURN fetched = SQLFetch(stmt);
                    // SQL_SUCCESS_WITH_INFO fails as well, so a truncated bound column doesn't go
                    // unnoticed.
                    ASSERT_TRUE(fetched == SQL_SUCCESS) << "row " << row << ": " << fetched << Error(stmt);
                    if (!bound) {
                        ASSERT_EQ(SQLGetData(stmt, 1, out.cType, buffer.data(), SQLLEN(buffer.size()), &length),
                                  SQL_SUCCESS)
                            << "row " << row << ": " << Error(stmt);
                    }
                    std::string expected = row == t.inputs.size() ? "<NULL>" : ExpectedHere(t, out);
                    std::string got = Delivered(out, buffer.data(), length);
                    // Compared as hex so that a difference in binary values can be read in the
                    // failure message.
                    EXPECT_EQ(vtest::ToHex(got), vtest::ToHex(expected)) << "row " << row << " got '" << got << "'";
                    // The length leaves out the terminator, so it is also the terminator's index.
                    // A NULL has a negative length and is passed over.
                    if (out.cType == SQL_C_CHAR && length >= 0) {
                        EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
                    }
                }
                EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
                // Closing the cursor keeps column bindings, so they are dropped separately, before
                // buffer and length go out of scope.
                ASSERT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
                ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
            }
        }
    }
}

// One table with a column of every type: a row of values and a row of NULLs
// go in as one parameter set each and come back as whole rows, bound and
// read column by column.
TEST_F(SystemQuery, EveryTypeInOneRow) {
    std::string columns, markers;
    // Only the types this engine has. Positions in this list, not in kTypes, number the columns:
    // types[0] is v1, which is parameter and result column 2 after k.
    std::vector<const TypeCase*> types;
    for (const TypeCase& t : kTypes) {
        std::string declared = DeclaredHere(t);
        if (declared.empty())
            continue;
        types.push_back(&t);
        columns += ", v" + std::to_string(types.size()) + " " + declared;
        markers += ", ?";
    }
    const size_t n = types.size();
    Exec("CREATE TABLE everything (k INTEGER" + columns + ")");
    ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO everything VALUES (?" + markers + ")"), SQL_NTS), SQL_SUCCESS)
        << Error(stmt);
    // Sized once, before binding: the driver keeps pointers to the values and lengths, and growing
    // either vector later would move them.
    std::vector<std::string> values(n);
    std::vector<SQLLEN> lengths(n);
    SQLINTEGER key = 0;
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &key, 0, nullptr),
              SQL_SUCCESS);
    for (size_t i = 0; i < n; ++i) {
        const TypeCase& t = *types[i];
        values[i] = t.inputs[0].bytes;
        ASSERT_EQ(SQLBindParameter(stmt, SQLUSMALLINT(i + 2), SQL_PARAM_INPUT, t.inputs[0].cType, t.sqlType,
                                   t.precision, t.scale, values[i].data(), SQLLEN(values[i].size()), &lengths[i]),
                  SQL_SUCCESS);
    }
    // The loop variable is itself the bound first parameter, so counting it up writes k = 0 for
    // the row of values and k = 1 for the row of NULLs.
    for (key = 0; key < 2; ++key) {
        // Only the lengths change between the two executions. The second leaves the values in
        // place and marks each of them SQL_NULL_DATA.
        for (size_t i = 0; i < n; ++i)
            lengths[i] = key == 1 ? SQL_NULL_DATA : Variable(types[i]->inputs[0].cType) ? SQLLEN(values[i].size()) : 0;
        ASSERT_EQ(SQLExecute(stmt), SQL_SUCCESS) << Error(stmt);
    }
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);

    for (bool bound : {true, false}) {
        SCOPED_TRACE(bound ? "SQLBindCol" : "SQLGetData");
        ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT * FROM everything ORDER BY k"), SQL_NTS), SQL_SUCCESS) << Error(stmt);
        SQLSMALLINT count = 0;
        ASSERT_EQ(SQLNumResultCols(stmt, &count), SQL_SUCCESS);
        ASSERT_EQ(size_t(count), n + 1);
        std::vector<std::vector<char>> buffers(n);
        std::vector<SQLLEN> got(n);
        for (size_t i = 0; i < n; ++i) {
            // Each buffer gets its final size before its address is bound and must not be resized
            // while the cursor is open.
            buffers[i].resize(types[i]->reads[0].bytes.size() + 64);
            if (bound) {
                ASSERT_EQ(SQLBindCol(stmt, SQLUSMALLINT(i + 2), types[i]->reads[0].cType, buffers[i].data(),
                                     SQLLEN(buffers[i].size()), &got[i]),
                          SQL_SUCCESS);
            }
        }
        for (int row = 0; row < 2; ++row) {
            ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error(stmt);
            for (size_t i = 0; i < n; ++i) {
                const CValue& read = types[i]->reads[0];
                if (!bound) {
                    // Columns are read in ascending order, the one order that every driver has to
                    // support for SQLGetData. Column 1, the key, is neither bound nor read.
                    ASSERT_EQ(SQLGetData(stmt, SQLUSMALLINT(i + 2), read.cType, buffers[i].data(),
                                         SQLLEN(buffers[i].size()), &got[i]),
                              SQL_SUCCESS)
                        << types[i]->declared << ": " << Error(stmt);
                }
                EXPECT_EQ(vtest::ToHex(Delivered(read, buffers[i].data(), got[i])),
                          vtest::ToHex(row == 1 ? "<NULL>" : read.bytes))
                    << types[i]->declared << " row " << row;
            }
        }
        EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA_FOUND);
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
}

// A value supplied at execution in pieces and read back in pieces.
TEST_F(SystemQuery, MebibyteTextAndBlobAtExecution) {
    Exec(std::string("CREATE TABLE big (k INTEGER, t TEXT, b ") +
         (vtest::VordadProcess::OnPostgres() ? "BYTEA" : "BLOB") + ")");
    std::string text(1 << 20, '\0'), blob(1 << 20, '\0');
    // The i / 4096 and i / 977 terms shift the pattern as it goes on, so a piece lost, repeated or
    // out of place shows. At i = 4096 the letter is 'v', where the plain i * 7 would give 'u'. The
    // blob also contains zero bytes, which must not end it.
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        blob[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    }
    ASSERT_EQ(SQLPrepare(stmt, Sql("INSERT INTO big (k, t, b) VALUES (1, ?, ?)"), SQL_NTS), SQL_SUCCESS);
    // The macro turns the length into a negative code, here -1048676 for 1048576 bytes. It makes
    // SQLExecute ask for the value instead of reading a buffer.
    SQLLEN textLength = SQL_LEN_DATA_AT_EXEC(SQLLEN(text.size()));
    SQLLEN blobLength = SQL_LEN_DATA_AT_EXEC(SQLLEN(blob.size()));
    // Only the addresses matter. Each is bound in place of a buffer, and SQLParamData hands it
    // back to say which parameter it wants.
    int tokens[2];
    ASSERT_EQ(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, text.size(), 0, &tokens[0], 0,
                               &textLength),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, blob.size(), 0, &tokens[1], 0,
                               &blobLength),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stmt), SQL_NEED_DATA) << Error(stmt);
    SQLPOINTER token = nullptr;
    const size_t piece = 65536;
    // Each SQLParamData names the next parameter and ends the one before. Each value then goes in
    // 16 pieces of 65536 bytes.
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(SQLParamData(stmt, &token), SQL_NEED_DATA) << Error(stmt);
        ASSERT_EQ(token, &tokens[n]);
        const std::string& value = n == 0 ? text : blob;
        for (size_t at = 0; at < value.size(); at += piece)
            ASSERT_EQ(
                SQLPutData(stmt, const_cast<char*>(value.data() + at), SQLLEN(std::min(piece, value.size() - at))),
                SQL_SUCCESS);
    }
    // The third call finds no parameter left: it ends the blob and carries out the insert.
    ASSERT_EQ(SQLParamData(stmt, &token), SQL_SUCCESS) << Error(stmt);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);

    ASSERT_EQ(SQLExecDirect(stmt, Sql("SELECT t, b FROM big"), SQL_NTS), SQL_SUCCESS) << Error(stmt);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS) << Error(stmt);
    for (SQLUSMALLINT column : {1, 2}) {
        SQLSMALLINT cType = column == 1 ? SQL_C_CHAR : SQL_C_BINARY;
        const std::string& expected = column == 1 ? text : blob;
        std::string got;
        std::vector<char> buffer(4096);
        SQLLEN length = 0;
        SQLRETURN rc;
        // As pyodbc and PHP read long values: while SQLGetData says there is more.
        while ((rc = SQLGetData(stmt, column, cType, buffer.data(), SQLLEN(buffer.size()), &length)) ==
               SQL_SUCCESS_WITH_INFO) {
            // The length output is what remained before this call, not the size of the piece. For
            // the text it is 1048576 first and 1044481 after a piece of 4095 characters.
            ASSERT_EQ(length, SQLLEN(expected.size() - got.size()));
            // A text piece gives up its last byte to the terminator, so 4095 of 4096 bytes are
            // data; a binary piece fills the buffer.
            got.append(buffer.data(), cType == SQL_C_CHAR ? buffer.size() - 1 : buffer.size());
        }
        ASSERT_EQ(rc, SQL_SUCCESS) << Error(stmt);
        // The last call's length is the size of the final piece: 256 characters of the text, or a
        // full 4096 bytes of the blob, whose size is an exact multiple of the buffer.
        got.append(buffer.data(), static_cast<size_t>(length));
        EXPECT_EQ(got.size(), expected.size());
        // EXPECT_TRUE keeps a difference from printing both mebibyte values.
        EXPECT_TRUE(got == expected) << "column " << column << " differs";
        // Once the whole value has been delivered, another call must say so rather than start
        // again; loops that read until no data is left depend on it.
        EXPECT_EQ(SQLGetData(stmt, column, cType, buffer.data(), SQLLEN(buffer.size()), &length), SQL_NO_DATA_FOUND);
    }
}

// The cases run in order on one table, so each count depends on the changes before it. An update
// that matches nothing must still return SQL_SUCCESS, with a count of 0.
TEST_F(SystemQuery, RowCountsAfterChanges) {
    Exec("CREATE TABLE counted (k INTEGER, v VARCHAR(10))");
    Exec("INSERT INTO counted VALUES (1, 'a')");
    Exec("INSERT INTO counted VALUES (2, 'b')");
    Exec("INSERT INTO counted VALUES (3, 'c')");
    struct Case {
        const char* sql;
        SQLLEN rows;
    } cases[] = {
        {"UPDATE counted SET v = 'x' WHERE k >= 2", 2},
        {"UPDATE counted SET v = 'y' WHERE k = 99", 0},
        {"DELETE FROM counted WHERE k = 1", 1},
        {"INSERT INTO counted VALUES (4, 'd')", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SQLExecDirect(stmt, Sql(c.sql), SQL_NTS), SQL_SUCCESS) << c.sql << ": " << Error(stmt);
        // A value no count can have, so an output left unwritten fails even where 0 rows are
        // expected.
        SQLLEN rows = -99;
        EXPECT_EQ(SQLRowCount(stmt, &rows), SQL_SUCCESS) << Error(stmt);
        EXPECT_EQ(rows, c.rows) << c.sql;
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
}

TEST_F(SystemQuery, ServerErrorsReachSQLError) {
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT * FROM no_such_table"), SQL_NTS), SQL_ERROR);
    std::string record = Error(stmt);
    EXPECT_NE(record.find("[QTX][Vorda ODBC Server]"), std::string::npos) << record;
    EXPECT_NE(record.find("no_such_table"), std::string::npos) << record;
    EXPECT_EQ(Error(stmt), "") << "each record is returned once";

    // The syntax error has to surface at the prepare, without an execution. It also shows the
    // statement handle still usable after the failure above.
    EXPECT_EQ(SQLPrepare(stmt, Sql("SELEKT 1"), SQL_NTS), SQL_ERROR);
    record = Error(stmt);
    EXPECT_NE(record.find("[QTX][Vorda ODBC Server]"), std::string::npos) << record;
}

TEST_F(SystemQuery, DescribeAndLabelsOfAResult) {
    Exec("CREATE TABLE described (id INTEGER NOT NULL, name VARCHAR(30))");
    // Never executed: the column descriptions have to be available from the prepare alone, and the
    // table is empty.
    ASSERT_EQ(SQLPrepare(stmt, Sql("SELECT id, name FROM described"), SQL_NTS), SQL_SUCCESS) << Error(stmt);
    SQLSMALLINT columns = 0;
    ASSERT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    ASSERT_EQ(columns, 2);
    SQLCHAR name[32];
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN precision = 0;
    ASSERT_EQ(SQLDescribeCol(stmt, 2, name, sizeof name, &nameLength, &type, &precision, &scale, &nullable),
              SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "name");
    EXPECT_EQ(type, SQL_VARCHAR);
    // For a character column this is the declared length.
    EXPECT_EQ(precision, 30u);
    char label[32] = "";
    SQLSMALLINT labelLength = 0;
    // A label is text, so the pointer for a numeric attribute may be null.
    EXPECT_EQ(SQLColAttributes(stmt, 1, SQL_COLUMN_LABEL, label, sizeof label, &labelLength, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(label, "id");
}

TEST_F(SystemQuery, IsqlRunsAScript) {
    const std::string script =
        "CREATE TABLE fruit (id INTEGER, name VARCHAR(20), price NUMERIC(6,2))\n"
        "INSERT INTO fruit VALUES (1, 'apple', 0.5)\n"
        "INSERT INTO fruit VALUES (2, 'pear', 1.25)\n"
        "INSERT INTO fruit VALUES (3, NULL, 2)\n"
        "UPDATE fruit SET price = 0.75 WHERE id = 1\n"
        "SELECT id, name, price FROM fruit ORDER BY id\n";
    vtest::WriteFile(dir.File("script.sql"), script);
    // isql takes one statement per line from its input. -b turns off the prompts, -d sets the
    // column delimiter and -c prints the column names first; the quotes keep the shell from
    // reading | as a pipe.
    std::string command =
        vtest::SanitizerPrefix() + "isql -b -d'|' -c " + dsn + " demo secret < " + dir.File("script.sql") + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[512];
    // A line longer than the buffer arrives in parts and is joined again here. Reading to the end
    // before pclose lets isql finish writing.
    while (fgets(buffer, sizeof buffer, p))
        output += buffer;
    // This is a wait status rather than an exit code, but zero still means a normal exit with code
    // 0.
    int status = pclose(p);
    EXPECT_EQ(status, 0) << output;
    // The whole output is compared, with stderr merged in, so the CREATE, INSERT and UPDATE lines
    // must print nothing. The NULL name is the empty field in "3||2", and 0.75 shows that the
    // update came before the select.
    EXPECT_EQ(output, "id|name|price\n1|apple|0.75\n2|pear|1.25\n3||2\n");
}

}  // namespace
