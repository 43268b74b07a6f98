// The server's small pieces in process: declared types, the login block,
// the command line, SQLite's failures as SQLSTATEs.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_errors.h"
#include "values/column_type.h"
#include "session/login_block.h"
#include "options.h"
#include "values/sql_type_codes.h"
#include "values/value.h"

namespace vordad {
namespace {

// One spelling of a declared column type and the whole description expected of it. length and
// precision are separate because they often differ: NUMERIC(10,2) has precision 10 and length 12,
// BIGINT has precision 19 and length 20.
struct DeclaredCase {
    const char* declared;
    int16_t sqlType;
    uint32_t length;
    uint32_t precision;
    int16_t scale;
};

// The plain TEST further down uses the same suite name. The two don't clash, because the
// instantiation's prefix makes this one Table/DeclaredTypes.
class DeclaredTypes : public ::testing::TestWithParam<DeclaredCase> {};

TEST_P(DeclaredTypes, DescribeTheColumn) {
    const DeclaredCase& c = GetParam();
    ColumnType t;
    // An ASSERT, since the checks after it read t, which means nothing once the name has been
    // refused.
    ASSERT_TRUE(DescribeDeclaredType(c.declared, t)) << c.declared;
    EXPECT_EQ(t.sqlType, c.sqlType) << c.declared;
    EXPECT_EQ(t.length, c.length) << c.declared;
    EXPECT_EQ(t.precision, c.precision) << c.declared;
    EXPECT_EQ(t.scale, c.scale) << c.declared;
}

// The spellings also cover how names are read: case doesn't matter, and spaces between words or
// around the arguments are ignored. A missing argument takes a default, so VARCHAR is 255 long and
// NUMERIC has precision 16. VARBINARY changes type between 255 and 256, where it becomes
// kSqlLongVarBinary but keeps its declared length.
INSTANTIATE_TEST_SUITE_P(
    Table, DeclaredTypes,
    ::testing::Values(
        DeclaredCase{"INTEGER", kSqlInteger, 4, 10, 0}, DeclaredCase{"int", kSqlInteger, 4, 10, 0},
        DeclaredCase{"BIGINT", kSqlBigInt, 20, 19, 0}, DeclaredCase{"SMALLINT", kSqlSmallInt, 2, 5, 0},
        DeclaredCase{"TINYINT", kSqlTinyInt, 1, 3, 0}, DeclaredCase{"BIT", kSqlBit, 1, 1, 0},
        DeclaredCase{"BOOLEAN", kSqlBit, 1, 1, 0}, DeclaredCase{"REAL", kSqlReal, 4, 7, 0},
        DeclaredCase{"FLOAT", kSqlFloat, 8, 15, 0}, DeclaredCase{"DOUBLE", kSqlDouble, 8, 15, 0},
        DeclaredCase{"double  precision", kSqlDouble, 8, 15, 0}, DeclaredCase{"NUMERIC(10,2)", kSqlNumeric, 12, 10, 2},
        DeclaredCase{"DECIMAL( 8 , 3 )", kSqlDecimal, 10, 8, 3}, DeclaredCase{"NUMERIC", kSqlNumeric, 18, 16, 0},
        DeclaredCase{"CHAR(10)", kSqlChar, 10, 10, 0}, DeclaredCase{"CHAR", kSqlChar, 1, 1, 0},
        DeclaredCase{"VARCHAR(30)", kSqlVarChar, 30, 30, 0}, DeclaredCase{"character varying(7)", kSqlVarChar, 7, 7, 0},
        DeclaredCase{"VARCHAR", kSqlVarChar, 255, 255, 0}, DeclaredCase{"TEXT", kSqlLongVarChar, 65535, 65535, 0},
        DeclaredCase{"BLOB", kSqlLongVarBinary, 65535, 65535, 0},
        DeclaredCase{"VARBINARY(16)", kSqlVarBinary, 16, 16, 0},
        DeclaredCase{"VARBINARY(255)", kSqlVarBinary, 255, 255, 0},
        DeclaredCase{"VARBINARY(256)", kSqlLongVarBinary, 256, 256, 0}, DeclaredCase{"BINARY(4)", kSqlBinary, 4, 4, 0},
        DeclaredCase{"DATE", kSqlDate, 6, 10, 0}, DeclaredCase{"TIME", kSqlTime, 6, 8, 0},
        DeclaredCase{"TIMESTAMP", kSqlTimestamp, 16, 29, 9}, DeclaredCase{"DATETIME", kSqlTimestamp, 16, 29, 9},
        // Names outside the table follow SQLite's affinity rules.
        DeclaredCase{"UNSIGNED BIG INT", kSqlBigInt, 20, 19, 0},
        DeclaredCase{"NATIVE TEXT", kSqlLongVarChar, 65535, 65535, 0}, DeclaredCase{"FLOAT64", kSqlDouble, 8, 15, 0}));

// A malformed argument is not rescued by the affinity rules: VARCHAR(x) contains CHAR and is still
// refused. The second half covers the fallback, which describes a column by the kind of a value in
// it.
TEST(DeclaredTypes, UnknownOrMalformedNamesAreLeftToTheValues) {
    for (const char* declared : {"", "JSON", "VARCHAR(x)", "NUMERIC(1,2,3)", "CHAR(10"}) {
        ColumnType t;
        EXPECT_FALSE(DescribeDeclaredType(declared, t)) << declared;
    }
    ColumnType t;
    // The same t serves all three kinds, so each call has to replace what the one before it set.
    // An integer becomes kSqlBigInt because a SQLite integer can take 64 bits. Null gives the same
    // type and length as a bare VARCHAR.
    DescribeByValueKind(static_cast<int>(Value::Kind::Integer), t);
    EXPECT_EQ(t.sqlType, kSqlBigInt);
    DescribeByValueKind(static_cast<int>(Value::Kind::Real), t);
    EXPECT_EQ(t.sqlType, kSqlDouble);
    DescribeByValueKind(static_cast<int>(Value::Kind::Null), t);
    EXPECT_EQ(t.sqlType, kSqlVarChar);
    EXPECT_EQ(t.length, 255u);
}

// Builds a login block by copying the text without its terminator into a zeroed buffer, so the
// zeros after it end the text. The text must fit in kLoginBlockSize, as the copy doesn't check.
// Callers pass data() of the temporary, which lives until the call's full expression ends.
std::vector<uint8_t> Block(const char* text) {
    std::vector<uint8_t> b(kLoginBlockSize, 0);
    memcpy(b.data(), text, strlen(text));
    return b;
}

TEST(LoginBlock, TheDriversBlockIsWellFormed) {
    char text[80] = {};
    // Gives the bytes 'L', 7, a space, WIN32, a space and iso8859-1, the same layout that the
    // literal below spells with \x07.
    snprintf(text, sizeof text, "L%c %s %s", 7, "WIN32", "iso8859-1");
    EXPECT_TRUE(LoginBlockWellFormed(Block(text).data()));
    EXPECT_TRUE(LoginBlockWellFormed(Block("L\x07 LINUX utf-8").data()));
}

// Each text breaks the layout in one place, such as the first letter, the version byte, a
// separator or a missing or empty field. When adding one, mind that a \x escape takes in every hex
// digit after it: \x07 followed directly by a letter from A to F would be a different byte.
TEST(LoginBlock, OthersAreMalformed) {
    for (const char* text : {"", "X\x07 WIN32 iso8859-1", "L\x06 WIN32 iso8859-1", "L\x07WIN32 iso8859-1",
                             "L\x07 WIN32", "L\x07 WIN32 ", "L\x07 WIN32  iso8859-1", "GET / HTTP/1.0"}) {
        EXPECT_FALSE(LoginBlockWellFormed(Block(text).data())) << text;
    }
    std::vector<uint8_t> trailing = Block("L\x07 WIN32 iso8859-1");
    // The text itself is the one accepted above; a single nonzero byte after its terminator is
    // enough to refuse the block.
    trailing[79] = 1;
    EXPECT_FALSE(LoginBlockWellFormed(trailing.data()));
    std::vector<uint8_t> full(kLoginBlockSize, 'a');
    // The separators are in place, with a seven-letter name at 3 to 9 and the last field from 11
    // to the end, so only the missing zero is left to refuse.
    full[0] = 'L', full[1] = 7, full[2] = ' ', full[10] = ' ';
    EXPECT_FALSE(LoginBlockWellFormed(full.data()));  // no room for a terminator
}

// Calls ParseOptions as main would, with a program name in front. args is a copy, so the caller's
// list stays unchanged.
ParseResult Parse(std::vector<std::string> args, ServerOptions& options, std::string& message) {
    args.insert(args.begin(), "vordad");
    std::vector<char*> argv;
    // The pointers are taken only after the insert, which can move the strings, and through a
    // reference, since a copy's buffer would be gone after each turn.
    for (std::string& a : args)
        argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, message);
}

TEST(CommandLine, DefaultsAndValues) {
    ServerOptions o;
    std::string message;
    ASSERT_EQ(Parse({}, o, message), ParseResult::Run);
    EXPECT_EQ(o.listen, "127.0.0.1");
    EXPECT_EQ(o.port, 5480);
    // Port 0 is accepted, though -1 and 65536 are errors below. The listen address is taken as
    // text: "::x" is no valid address and still parses.
    ASSERT_EQ(Parse({"--port", "0", "--database", "x.db", "--log", "l", "--max-frame", "1024", "--listen", "::x"}, o,
                    message),
              ParseResult::Run);
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.database, "x.db");
    EXPECT_EQ(o.log, "l");
    EXPECT_EQ(o.maxFrame, 1024u);
    EXPECT_FALSE(o.trustLoopback);
    // o.database is still "x.db" from the parse before. Giving --database and --databases together
    // is an error, so this also shows that only the options of one call can conflict.
    ASSERT_EQ(Parse({"--databases", "dir", "--users", "u", "--trust-loopback"}, o, message), ParseResult::Run);
    EXPECT_EQ(o.databases, "dir");
    EXPECT_EQ(o.users, "u");
    EXPECT_TRUE(o.trustLoopback);
    ServerOptions pg;
    ASSERT_EQ(Parse({"--postgres", "host=db"}, pg, message), ParseResult::Run);
    EXPECT_FALSE(pg.vordadLogins);
    // --users is accepted here only because --vordad-logins comes with it; the same line without
    // it is among the errors below.
    ASSERT_EQ(Parse({"--postgres", "host=db", "--vordad-logins", "--users", "u"}, pg, message), ParseResult::Run);
    EXPECT_TRUE(pg.vordadLogins);
    EXPECT_EQ(Parse({"--help"}, o, message), ParseResult::Help);
}

TEST(CommandLine, TheLimitsOfHostileClients) {
    ServerOptions o;
    std::string message;
    ASSERT_EQ(Parse({}, o, message), ParseResult::Run);
    EXPECT_EQ(o.loginTimeoutSeconds, 10);
    EXPECT_EQ(o.requestTimeoutSeconds, 60);
    EXPECT_EQ(o.sendTimeoutSeconds, 30);
    EXPECT_EQ(o.requestMemory, 256u * 1024 * 1024);
    // The budget holds at least the largest frame.
    ServerOptions big;
    ASSERT_EQ(Parse({"--max-frame", "1000000000"}, big, message), ParseResult::Run);
    // The frame is larger than the default budget of 268435456 bytes, so the budget rises to match
    // it without --request-memory being given.
    EXPECT_EQ(big.requestMemory, 1000000000u);
    ServerOptions set;
    // The three timeouts differ, so a value stored in the wrong field would show. 70000000 is
    // enough memory for the default frame size, while 1000000 is refused below.
    ASSERT_EQ(
        Parse({"--login-timeout", "3", "--request-timeout", "4", "--send-timeout", "5", "--request-memory", "70000000"},
              set, message),
        ParseResult::Run);
    EXPECT_EQ(set.loginTimeoutSeconds, 3);
    EXPECT_EQ(set.requestTimeoutSeconds, 4);
    EXPECT_EQ(set.sendTimeoutSeconds, 5);
    EXPECT_EQ(set.requestMemory, 70000000u);
}

TEST(CommandLine, BadArgumentsAreErrors) {
    // Covers missing values, numbers out of range or with trailing text, options that exclude each
    // other and options that need another one.
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{"--port"},
                                               {"--port", "65536"},
                                               {"--port", "-1"},
                                               {"--port", "12x"},
                                               {"--bogus"},
                                               {"--max-sessions", "0"},
                                               {"--service", "no-such-service-here"},
                                               {"--max-frame", "1"},
                                               {"--database", "a.db", "--databases", "dir"},
                                               {"--databases", "dir", "--init", "x.sql"},
                                               {"--users"},
                                               {"--login-timeout", "0"},
                                               {"--send-timeout", "0"},
                                               {"--request-memory", "1000"},
                                               {"--request-memory", "1000000"},
                                               {"--postgres-standby", "host=standby"},
                                               {"--vordad-logins"},
                                               // PostgreSQL checks the logins unless told otherwise.
                                               {"--postgres", "host=db", "--users", "u"},
                                               {"--postgres", "host=db", "--trust-loopback"}}) {
        // Fresh options for each case, so nothing set by an earlier one can make a later one pass.
        ServerOptions o;
        std::string message;
        EXPECT_EQ(Parse(args, o, message), ParseResult::Error) << args[0];
        EXPECT_FALSE(message.empty());
    }
}

// SQLite's own failures, produced by a real in-memory database.
struct FailureCase {
    const char* setup;
    const char* failing;
    const char* sqlstate;
};

class SqliteFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SqliteFailures, MapToTheirState) {
    const FailureCase& c = GetParam();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // With extended codes a constraint failure arrives as its exact kind, such as 1555 for a
    // primary key or 1299 for NOT NULL, instead of the general 19. native must carry that full
    // code.
    sqlite3_extended_result_codes(db, 1);
    ASSERT_EQ(sqlite3_exec(db, c.setup, nullptr, nullptr, nullptr), SQLITE_OK);
    int rc = sqlite3_exec(db, c.failing, nullptr, nullptr, nullptr);
    ASSERT_NE(rc, SQLITE_OK);
    // Called straight after the failure, because sqlite3_errmsg describes the connection's latest
    // call and another one in between could replace the message.
    ServerError e = SqliteError(db, rc, "here.cpp", 7);
    EXPECT_EQ(e.sqlstate, c.sqlstate) << sqlite3_errmsg(db);
    EXPECT_EQ(e.native, rc);
    EXPECT_EQ(e.text, sqlite3_errmsg(db));
    sqlite3_close(db);
}

// Syntax errors and missing or duplicate tables, columns and indexes all come back as
// SQLITE_ERROR, so their different states can't be told from rc alone. The last case needs INTEGER
// PRIMARY KEY: a plain INTEGER column would simply store 'x' as text.
INSTANTIATE_TEST_SUITE_P(
    Engine, SqliteFailures,
    ::testing::Values(FailureCase{"", "SELEC 1", "37000"}, FailureCase{"", "SELECT * FROM missing", "S0002"},
                      FailureCase{"CREATE TABLE t(a)", "SELECT b FROM t", "S0022"},
                      FailureCase{"CREATE TABLE t(a)", "CREATE TABLE t(b)", "S0001"},
                      FailureCase{"CREATE TABLE t(a); CREATE INDEX i ON t(a)", "CREATE INDEX i ON t(a)", "S0011"},
                      FailureCase{"", "DROP INDEX missing_index", "S0012"},
                      FailureCase{"CREATE TABLE t(a PRIMARY KEY); INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (1)",
                                  "23000"},
                      FailureCase{"CREATE TABLE t(a NOT NULL)", "INSERT INTO t VALUES (NULL)", "23000"},
                      FailureCase{"", "SELECT nosuchfunction(1)", "37000"},
                      FailureCase{"CREATE TABLE t(a INTEGER PRIMARY KEY)", "INSERT INTO t VALUES ('x')", "22005"}));

}  // namespace
}  // namespace vordad
