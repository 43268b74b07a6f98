/*
 * Follows a connection string from its text to a filled Connection and back. The first suite
 * checks the lookup of a single keyword. The fixture then applies the data source entry, lays the
 * string's own keywords over it and rebuilds an output string, with the attribute check naming
 * what is still absent. The remaining suites cover the copy into the caller's buffer, the masking
 * of passwords and the length limit on logins. The fixture's tests read shared ODBC.INI entries,
 * while each test gets its own Connection.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "connect/connection.h"
#include "connect/connection_string.h"
#include "base/trace.h"
#include "support/files.h"
#include "support/odbc_ini.h"

namespace {

using vordo::Connection;

// size is the room given to the lookup, terminator included, so at most size - 1 characters come
// back: "PWD=secret" with size 4 gives "sec".
struct ValueCase {
    const char* connStr;
    const char* keyword;
    size_t size;
    const char* expected;  // null: absent
};

class ConnectionValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ConnectionValue, IsFoundCutAndUnbraced) {
    const ValueCase& c = GetParam();
    char buffer[300];
    // The fill makes stray writes visible. The array is larger than any size in the cases, so
    // buffer[c.size] is still inside it.
    memset(buffer, 'x', sizeof buffer);
    int n = vordo::GetConnectionValue(c.connStr, c.keyword, buffer, c.size);
    if (!c.expected) {
        EXPECT_EQ(n, -1) << c.connStr;
        EXPECT_EQ(buffer[0], 'x') << "an absent keyword leaves the buffer alone";
        return;
    }
    // The result counts the characters copied, not those in the string: twenty letters cut to a
    // size of 16 return 15.
    EXPECT_EQ(n, static_cast<int>(strlen(c.expected))) << c.connStr;
    EXPECT_STREQ(buffer, c.expected) << c.connStr;
    EXPECT_EQ(buffer[c.size], 'x') << "nothing written beyond the buffer";
}

// A keyword must match whole and in case, so "ServerDSN", "1DSN" and "dsn" do not answer for
// "DSN". A closing brace ends a braced value only before a semicolon or the end: "{a}b" gives
// "a}b", and "{a;b}}" gives "a;b}". Without a closing brace the semicolon separates again, so
// "{a;b" gives "a". A lone brace is kept as the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionValue,
    testing::Values(ValueCase{"DSN=sales;UID=joe", "DSN", 16, "sales"},
                    ValueCase{"UID=joe;DSN=sales", "DSN", 16, "sales"},
                    ValueCase{"ServerDSN=inner;DSN=outer", "DSN", 16, "outer"},
                    ValueCase{"ServerDSN=inner", "DSN", 16, nullptr}, ValueCase{"1DSN=x", "DSN", 16, nullptr},
                    ValueCase{"DSNX=1;DSN=2", "DSN", 16, "2"}, ValueCase{"dsn=lower", "DSN", 16, nullptr},
                    ValueCase{"DSN=abcdefghijklmnopqrst", "DSN", 16, "abcdefghijklmno"},
                    ValueCase{"DSN={braced}", "DSN", 16, "braced"}, ValueCase{"DSN={open", "DSN", 16, "open"},
                    ValueCase{"DSN=close}", "DSN", 16, "close"}, ValueCase{"DSN={", "DSN", 16, "{"},
                    ValueCase{"DSN=}", "DSN", 16, "}"}, ValueCase{"DSN={}", "DSN", 16, ""},
                    ValueCase{"DSN=;UID=a", "DSN", 16, ""}, ValueCase{"ServerDSN=db;Server=host", "Server", 64, "host"},
                    ValueCase{"DRIVER={Vorda ODBC};ServerDSN=db", "DRIVER", 64, "Vorda ODBC"},
                    ValueCase{"PWD=secret", "PWD", 4, "sec"}, ValueCase{"PWD={a;b};UID=u", "PWD", 32, "a;b"},
                    ValueCase{"PWD={a;b}", "PWD", 32, "a;b"}, ValueCase{"PWD={a;b};UID=u", "UID", 32, "u"},
                    ValueCase{"PWD={a;b}};UID=u", "PWD", 32, "a;b}"}, ValueCase{"PWD={a}b;UID=u", "PWD", 32, "a}b"},
                    ValueCase{"PWD={a;b", "PWD", 32, "a"}));

// A connection with a private ODBC.INI holding the data sources of these tests.
class ConnectionStringTest : public testing::Test {
protected:
    // Runs once per suite, and again for AttributeCheck, which inherits it. The fifteen-letter
    // entry is there to catch cutting: a longer name shortened to 15 characters would find it and
    // connect to the wrong server.
    static void SetUpTestSuite() {
        vtest::DefineDataSource("csFull",
                                {{"Server", "db.example"}, {"Service", "5480"}, {"User", "ann"}, {"Password", "no"}});
        vtest::DefineDataSource("csAsk", {{"Server", "db.example"}, {"Service", "5480"}, {"Password", "YES"}});
        vtest::DefineDataSource("csBare", {});
        vtest::DefineDataSource("abcdefghijklmno", {{"Server", "cut.example"}});
        vtest::DefineDataSource("bench_vordo_sqlite", {{"Server", "eighteen.example"}});
        vtest::DefineDataSource(std::string(32, 'd'), {{"Server", "longest.example"}});
    }

    // The order matters: the entry fills the fields first, then the keywords override them. When
    // the data source is refused, the keywords are not applied and the error is returned as it is.
    SQLRETURN Apply(const char* connStr) {
        SQLRETURN rc = vordo::ApplyDataSource(conn, connStr);
        return rc == SQL_SUCCESS ? vordo::ApplyKeywords(conn, connStr) : rc;
    }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::string Output() {
        vordo::String out;
        EXPECT_TRUE(vordo::BuildOutputString(conn, out));
        return out.Text();
    }

    Connection conn;
};

TEST_F(ConnectionStringTest, DataSourceEntryFillsTheFields) {
    ASSERT_EQ(Apply("DSN=csFull;UID=joe"), SQL_SUCCESS);
    EXPECT_STREQ(conn.dataSource.Text(), "csFull");
    EXPECT_STREQ(conn.serverDataSource.Text(), "csFull");
    EXPECT_STREQ(conn.server, "db.example");
    EXPECT_STREQ(conn.service, "5480");
    EXPECT_STREQ(conn.user, "joe") << "UID overrides the entry's User";
    EXPECT_FALSE(conn.askPassword);
    EXPECT_EQ(vordo::CheckConnectAttributes(conn).missingClass, vordo::ATTRIBUTES_COMPLETE);
    EXPECT_EQ(Output(), "DSN=csFull;Server=db.example;Service=5480;UID=joe;Password=No");
}

// Service and user have defaults, but the server has none and stays empty, which the attribute
// check can then report.
TEST_F(ConnectionStringTest, DefaultsApplyWithoutAnEntry) {
    ASSERT_EQ(Apply("DSN=csBare"), SQL_SUCCESS);
    EXPECT_STREQ(conn.server, "");
    EXPECT_STREQ(conn.service, "vordodbc");
    EXPECT_STREQ(conn.user, "public");
    EXPECT_FALSE(conn.askPassword);
}

// Names up to the driver manager's limit of 32 are taken whole and their
// entry read; a longer one is refused, never cut into another name.
TEST_F(ConnectionStringTest, DataSourceNamesUpTo32CharactersAreTakenWhole) {
    struct Case {
        std::string name;
        const char* server;  // null: refused
    } cases[] = {
        {"abcdefghijklmno", "cut.example"},
        {"bench_vordo_sqlite", "eighteen.example"},
        {"{bench_vordo_sqlite}", "eighteen.example"},
        {std::string(32, 'd'), "longest.example"},
        {std::string(33, 'd'), nullptr},
        {"abcdefghijklmno" + std::string(40, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection fresh;
        std::string connStr = "DSN=" + c.name + ";UID=u";
        SQLRETURN rc = vordo::ApplyDataSource(fresh, connStr.c_str());
        if (c.server) {
            ASSERT_EQ(rc, SQL_SUCCESS);
            // The fields hold the name without its braces: the 20 characters of
            // "{bench_vordo_sqlite}" become 18.
            std::string name = c.name[0] == '{' ? c.name.substr(1, c.name.size() - 2) : c.name;
            EXPECT_EQ(fresh.dataSource.Text(), name);
            EXPECT_EQ(fresh.serverDataSource.Text(), name);
            EXPECT_STREQ(fresh.server, c.server);
            EXPECT_EQ(fresh.errors.Count(), 0u);
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            EXPECT_TRUE(fresh.dataSource.Empty()) << "a retry starts over";
            ASSERT_EQ(fresh.errors.Count(), 1u);
            EXPECT_STREQ(fresh.errors.Head()->state.Text(), "S1090");
            EXPECT_EQ(fresh.errors.Head()->codes, 3047);
            EXPECT_STREQ(fresh.errors.Head()->text.Text(), "data source name too long (more than 32 characters)");
        }
    }
}

TEST_F(ConnectionStringTest, ServerDsnWithoutDriverIsIgnored) {
    ASSERT_EQ(Apply("ServerDSN=inner;DSN=csFull"), SQL_SUCCESS);
    EXPECT_STREQ(conn.dataSource.Text(), "csFull");
    EXPECT_STREQ(conn.serverDataSource.Text(), "csFull");
}

// With a DRIVER, ServerDSN fills the data source name and the output opens with these two keywords
// instead of DSN. User comes back as UID, and "pw" loses its braces since it holds no separator.
TEST_F(ConnectionStringTest, DriverAndServerDsnNameTheServersDataSource) {
    ASSERT_EQ(Apply("DRIVER={Vorda ODBC};ServerDSN=sales;Server=h;Service=99;User=u;Password=yes;PWD={pw}"),
              SQL_SUCCESS);
    EXPECT_STREQ(conn.driverName, "Vorda ODBC");
    EXPECT_STREQ(conn.dataSource.Text(), "sales");
    EXPECT_STREQ(conn.user, "u") << "User serves when UID is absent";
    EXPECT_TRUE(conn.askPassword);
    EXPECT_STREQ(conn.password, "pw");
    EXPECT_EQ(Output(), "DRIVER=Vorda ODBC;ServerDSN=sales;Server=h;Service=99;UID=u;Password=Yes;PWD=pw");
}

TEST_F(ConnectionStringTest, ValuesWithSeparatorsAreBracedInTheOutputAndReadBack) {
    ASSERT_EQ(Apply("DSN=csFull;Password=yes;PWD={p;w}"), SQL_SUCCESS);
    EXPECT_STREQ(conn.password, "p;w");
    std::string out = Output();
    // Without the braces, a reader of the output would end the password at its semicolon and get
    // only "p".
    EXPECT_EQ(out.substr(out.find(";PWD=")), ";PWD={p;w}");
    char again[32];
    ASSERT_EQ(vordo::GetConnectionValue(out.c_str(), "PWD", again, sizeof again), 3);
    EXPECT_STREQ(again, "p;w");
}

TEST_F(ConnectionStringTest, AskingWithoutPasswordEndsTheOutputWithAnEmptyPwd) {
    ASSERT_EQ(Apply("DSN=csAsk"), SQL_SUCCESS);
    EXPECT_TRUE(conn.askPassword) << "Password=YES in the entry, ignoring case";
    EXPECT_EQ(Output(), "DSN=csAsk;Server=db.example;Service=5480;UID=public;Password=Yes;PWD=;");
}

// csAsk would turn askPassword on, so its staying false shows that the second entry was not read.
TEST_F(ConnectionStringTest, TheDataSourceStepRunsOncePerConnection) {
    ASSERT_EQ(Apply("DSN=csFull"), SQL_SUCCESS);
    ASSERT_EQ(Apply("DSN=csAsk;UID=second"), SQL_SUCCESS);
    EXPECT_STREQ(conn.dataSource.Text(), "csFull");
    EXPECT_FALSE(conn.askPassword);
    EXPECT_STREQ(conn.user, "second") << "keywords still apply";
}

// missingClass is 0 when nothing is missing, 1 for the data source, server or service and 2 for
// the user or password. A null text marks the complete cases, which carry no record.
struct CheckCase {
    const char* connStr;
    int missingClass;
    const char* text;
    const char* browse;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AttributeCheck : public ConnectionStringTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(AttributeCheck, NamesTheFirstMissingAttribute) {
    const CheckCase& c = GetParam();
    ASSERT_EQ(Apply(c.connStr), SQL_SUCCESS);
    vordo::AttributeCheck check = vordo::CheckConnectAttributes(conn);
    EXPECT_EQ(check.missingClass, c.missingClass) << c.connStr;
    if (!c.text) {
        EXPECT_EQ(check.record, nullptr);
        return;
    }
    ASSERT_NE(check.record, nullptr);
    EXPECT_STREQ(check.record->state, "IM007");
    EXPECT_EQ(check.record->native, 3047);
    EXPECT_STREQ(check.record->text, c.text);
    EXPECT_STREQ(check.browseRequest, c.browse);
}

// An empty keyword still overrides: "Service=" blanks the default service and "UID=" the entry's
// user. A password is missing only while one is asked for, so either "Password=no" or a PWD
// completes csAsk. Even an empty string passes both apply steps, and only this check reports the
// missing name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeCheck,
    testing::Values(CheckCase{"", 1, "missing data source name", "DSN=?"},
                    CheckCase{"DRIVER={Vorda}", 1, "missing data source name", "ServerDSN:Database=?"},
                    CheckCase{"DRIVER={Vorda};ServerDSN=db", 1, "missing server name", "Server=?"},
                    CheckCase{"DSN=csBare;Server=h;Service=", 1, "missing protocol service name", "Service=?"},
                    CheckCase{"DSN=csFull;UID=", 2, "missing user name", "UID:User=?"},
                    CheckCase{"DSN=csAsk", 2, "missing password", "PWD:Password=?"},
                    CheckCase{"DSN=csFull;Password=yes", 2, "missing password", "PWD:Password=?"},
                    CheckCase{"DSN=csAsk;Password=no", 0, nullptr, nullptr},
                    CheckCase{"DSN=csAsk;PWD=x", 0, nullptr, nullptr}));

// work is the status handed to the function and rc the one expected back.
struct OutputCase {
    SQLSMALLINT size;  // -1: no buffer
    SQLRETURN work;
    SQLRETURN rc;
    const char* copied;
    bool truncatedRecord;
};

class ResultString : public testing::TestWithParam<OutputCase> {};

TEST_P(ResultString, FollowsTheOutputRules) {
    const OutputCase& c = GetParam();
    Connection conn;
    vordo::String result;
    ASSERT_TRUE(result.SetString("DSN=abc"));
    SQLCHAR buffer[16];
    memset(buffer, 'x', sizeof buffer);
    SQLSMALLINT length = -99;
    // A negative size stands for a null buffer with length 0.
    SQLRETURN rc = vordo::ReturnConnectionString(conn, result, c.size < 0 ? nullptr : buffer, c.size < 0 ? 0 : c.size,
                                                 &length, c.work);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(length, 7) << "the full length, whatever was copied";
    if (c.copied) {
        EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.copied);
        EXPECT_EQ(buffer[c.size], 'x');
    } else {
        EXPECT_EQ(buffer[0], 'x');
    }
    ASSERT_EQ(conn.errors.Count(), c.truncatedRecord ? 1u : 0u);
    if (c.truncatedRecord) {
        vordo::ErrorData* e = conn.errors.First();
        EXPECT_STREQ(e->state.Text(), "01004");
        EXPECT_EQ(e->codes, 1041);
        EXPECT_STREQ(e->text.Text(), "data truncated");
    }
}

// "DSN=abc" needs 8 bytes with its terminator; a size of 7 keeps six characters, and a size of 0
// leaves the buffer untouched. A cut turns success into SQL_SUCCESS_WITH_INFO, but SQL_NEED_DATA
// stays as it is and only gains the record.
INSTANTIATE_TEST_SUITE_P(Cases, ResultString,
                         testing::Values(OutputCase{8, SQL_SUCCESS, SQL_SUCCESS, "DSN=abc", false},
                                         OutputCase{7, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, "DSN=ab", true},
                                         OutputCase{1, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, "", true},
                                         OutputCase{0, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, nullptr, true},
                                         OutputCase{-1, SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, nullptr, true},
                                         OutputCase{8, SQL_NEED_DATA, SQL_NEED_DATA, "DSN=abc", false},
                                         OutputCase{-1, SQL_NEED_DATA, SQL_NEED_DATA, nullptr, true},
                                         OutputCase{4, SQL_NEED_DATA, SQL_NEED_DATA, "DSN", true}));

// A '#' in out stands for the driver's mask text, so the cases do not depend on its wording.
struct MaskCase {
    const char* in;
    const char* out;
};

class PasswordMask : public testing::TestWithParam<MaskCase> {};

TEST_P(PasswordMask, HidesEveryPwdValue) {
    char out[128];
    vordo::MaskConnectionString(GetParam().in, SQL_NTS, out, sizeof out);
    std::string expected = GetParam().out;
    // Each pass searches from the start again, so the loop ends only if the mask itself holds no
    // '#'.
    for (size_t p; (p = expected.find('#')) != std::string::npos;)
        expected.replace(p, 1, vordo::kPasswordMask);
    EXPECT_EQ(out, expected);
}

// Unlike the keyword lookup, masking ignores case. An empty password gets the same mask as a set
// one, while XPWD and Password are other keywords and keep their values.
INSTANTIATE_TEST_SUITE_P(Cases, PasswordMask,
                         testing::Values(MaskCase{"DSN=a;PWD=secret;UID=u", "DSN=a;PWD=#;UID=u"},
                                         MaskCase{"PWD=secret", "PWD=#"},
                                         MaskCase{"pwd={se;cret};UID=u", "pwd=#;UID=u"},
                                         MaskCase{"DSN=a;PWD=", "DSN=a;PWD=#"}, MaskCase{"XPWD=keep", "XPWD=keep"},
                                         MaskCase{"DSN=a;Password=Yes", "DSN=a;Password=Yes"}));

TEST(PasswordMaskBuffer, NeverWritesBeyondIt) {
    char out[12];
    memset(out, 'x', sizeof out);
    // The limit of 10 is below the real 12, leaving out[10] as a guard. "DSN=abc;PWD=" alone takes
    // 12 characters, so the cut falls before the value.
    vordo::MaskConnectionString("DSN=abc;PWD=secret", SQL_NTS, out, 10);
    EXPECT_EQ(strlen(out), 9u);
    EXPECT_EQ(out[10], 'x');
    EXPECT_EQ(std::string(out).find("secret"), std::string::npos);
}

// A user name or password of up to 255 bytes is taken whole; a longer one is
// refused and neither is kept, never cut into another login.
TEST_F(ConnectionStringTest, LoginTextsUpTo255BytesAreTakenWhole) {
    struct Case {
        std::string keyword;
        size_t length;
        bool taken;
    } cases[] = {
        {"UID", 40, true}, {"UID", 255, true}, {"UID", 256, false}, {"User", 300, false},
        {"PWD", 40, true}, {"PWD", 255, true}, {"PWD", 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword + " of " + std::to_string(c.length));
        Connection fresh;
        std::string value(c.length, 'v');
        std::string connStr = "DSN=csBare;" + c.keyword + "=" + value;
        SQLRETURN rc = vordo::ApplyDataSource(fresh, connStr.c_str());
        // The data source step accepts even an overlong login; the refusal comes from
        // ApplyKeywords.
        ASSERT_EQ(rc, SQL_SUCCESS);
        rc = vordo::ApplyKeywords(fresh, connStr.c_str());
        const char* field = c.keyword == "PWD" ? fresh.password : fresh.user;
        if (c.taken) {
            EXPECT_EQ(rc, SQL_SUCCESS);
            EXPECT_EQ(field, value);
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            // A refused password empties the user too, although csBare otherwise ends up with
            // "public".
            EXPECT_STREQ(fresh.user, "");
            EXPECT_STREQ(fresh.password, "");
            ASSERT_EQ(fresh.errors.Count(), 1u);
            EXPECT_STREQ(fresh.errors.Head()->state.Text(), "S1090");
            EXPECT_STREQ(fresh.errors.Head()->text.Text(), "user name or password too long (more than 255 bytes)");
        }
    }
}

}  // namespace
