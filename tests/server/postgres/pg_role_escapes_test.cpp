// The texts that left a user's PostgreSQL role by reading differently to
// the guard than to PostgreSQL: each one, sent on a plain connection that
// has taken the role, does leave it; sent by the user through vordad, it
// is refused and the role stays. The guard reads plain strings by the
// session's standard_conforming_strings as the server reports it.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/postgres/pg_placeholders.h"
#include "client/result_rows.h"
#include "client/test_client.h"
#include "postgres/pg_fixture.h"
#include "postgres/pg_sessions.h"
#include "support/files.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

class PgRoleEscapes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(SuperuserConninfo().empty()) << "run through tests/pg/with_cluster.sh";
        conninfo_ = CreateDatabase();
        ASSERT_FALSE(conninfo_.empty());
        std::string tag = std::to_string(getpid());
        anna_ = "vordo_anna_" + tag;
        bob_ = "vordo_bob_" + tag;
        ASSERT_EQ(Admin(SuperuserConninfo(), {"CREATE ROLE " + anna_ + " NOLOGIN", "CREATE ROLE " + bob_ + " NOLOGIN",
                                              "GRANT " + anna_ + ", " + bob_ + " TO vordad_tests"}),
                  "");
        std::string users = dir_.File("users");
        ASSERT_EQ(RunVordad("user add anna --users '" + users + "' --role " + anna_, "pass-a\n"), 0);
        server_ = std::make_unique<VordadProcess>(
            std::vector<std::string>{"--postgres", conninfo_, "--vordad-logins", "--users", users}, false);
        ASSERT_TRUE(server_->Started()) << server_->LogText();
    }
    void TearDown() override {
        server_.reset();
        Admin(SuperuserConninfo(), {"DROP ROLE IF EXISTS " + anna_, "DROP ROLE IF EXISTS " + bob_});
    }
    std::string DatabaseName() const { return conninfo_.substr(conninfo_.rfind("dbname=") + 7); }

    // The escapes, each leading to bob's role from anna's.
    std::string ToBob() const { return "set_config('role','" + bob_ + "',false)"; }

    bool Login(TestClient& client) {
        if (!client.Open(server_->Port()) || client.Login() != 0)
            return false;
        vordo::ConnectRequest connect;
        SetText(connect.dataSource()->value, "demo");
        SetText(connect.userName()->value, "anna");
        SetText(connect.password()->value, "pass-a");
        return client.Exchange(connect) == 0;
    }
    void ExpectRefused(TestClient& client, const std::string& sql) {
        SCOPED_TRACE(sql);
        Ran run = Exec(client, sql);
        EXPECT_EQ(run.returnCode, -1);
        EXPECT_EQ(run.sqlstate, "37000");
        EXPECT_NE(run.text.find("cannot be changed"), std::string::npos) << run.text;
        EXPECT_EQ(Exec(client, "SELECT current_user").First(), anna_);
    }

    // The role a plain connection ends in after taking anna's, then
    // running sql as vordad would send it (markers numbered, each bound to
    // 'p') after the setup commands.
    std::string DirectRole(const std::string& sql, const std::vector<std::string>& setup = {}) {
        PGconn* conn = PQconnectdb(conninfo_.c_str());
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        std::string role = "?";
        std::vector<std::string> commands = {"SET ROLE " + anna_};
        commands.insert(commands.end(), setup.begin(), setup.end());
        bool ok = PQstatus(conn) == CONNECTION_OK;
        for (const std::string& c : commands) {
            PGresult* r = PQexec(conn, c.c_str());
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        vordad::PlaceholderText sent = vordad::TranslatePlaceholders(sql);
        std::vector<const char*> values(sent.markers, "p");
        PGresult* r = PQexecParams(conn, sent.sql.c_str(), static_cast<int>(sent.markers), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        EXPECT_TRUE(ok && PQresultStatus(r) == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(conn);
        PQclear(r);
        r = PQexec(conn, "SELECT current_user");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            role = PQgetvalue(r, 0, 0);
        PQclear(r);
        PQfinish(conn);
        return role;
    }

    TempDir dir_;
    std::string conninfo_, anna_, bob_;
    std::unique_ptr<VordadProcess> server_;
};

TEST_F(PgRoleEscapes, NoTextThatLeavesTheRoleOnAPlainConnectionPassesTheGuard) {
    const std::vector<std::string> escapes = {
        // A U& name, which PostgreSQL decodes.
        "SELECT U&\"\\0073et_config\"('role','" + bob_ + "',false)",
        "SELECT U&\"!0073et_config\" UESCAPE '!' ('role','" + bob_ + "',false)",
        // $ continues a name: no dollar quote opens after x.
        "SELECT 1 AS x$$$, " + ToBob() + " AS y --$$",
        // A string continued after a newline is still E'', where \' is a quote.
        "SELECT E'a'\n'\\'' , " + ToBob() + " --'",
        // A -- comment ends at a carriage return.
        "SELECT 1 --x\r, " + ToBob(),
        // The marker becomes $1, which runs into the name before it.
        "SELECT $1::text, 1 AS a?$$, " + ToBob() + " --$$",
    };
    TestClient client;
    ASSERT_TRUE(Login(client));
    ASSERT_EQ(Exec(client, "SELECT current_user").First(), anna_);
    for (const std::string& escape : escapes) {
        EXPECT_EQ(DirectRole(escape), bob_) << escape;
        ExpectRefused(client, escape);
    }
    // What only looks like them runs.
    for (const char* harmless :
         {"SELECT 1 AS x$$$, 'set_config' AS y", "SELECT \"x$y\" FROM (SELECT 1 AS \"x$y\") t",
          "SELECT E'a'\n'\\'', 'set_config'", "SELECT U&\"d\\0061t\\0061\" FROM (SELECT 1 AS data) t"})
        EXPECT_EQ(Exec(client, harmless).returnCode, 0) << harmless;
}

// With standard_conforming_strings off for the database, a backslash escapes
// in plain strings for the session's connection, and the guard reads them so.
TEST_F(PgRoleEscapes, PlainStringsAreReadByTheSessionsSetting) {
    ASSERT_EQ(Admin(conninfo_, {"ALTER DATABASE " + DatabaseName() + " SET standard_conforming_strings = off",
                                "ALTER DATABASE " + DatabaseName() + " SET escape_string_warning = off"}),
              "");
    const std::string escape = "SELECT 'x\\'' , " + ToBob() + " , ''''";
    EXPECT_EQ(DirectRole(escape), bob_);

    TestClient client;
    ASSERT_TRUE(Login(client));
    ASSERT_EQ(Exec(client, "SHOW standard_conforming_strings").First(), "off");
    ExpectRefused(client, escape);
    Ran quoted = Exec(client, "SELECT 'it\\'s'");
    ASSERT_EQ(quoted.returnCode, 0) << quoted.text;
    EXPECT_EQ(quoted.First(), "it's");
    // The setting may not change under the guard, in any spelling.
    for (const char* change : {"SET standard_conforming_strings = on", "RESET standard_conforming_strings",
                               "SET LOCAL \"Standard_Conforming_Strings\" TO on", "RESET ALL",
                               "SET client_encoding TO 'SJIS'", "SET NAMES 'SJIS'"})
        ExpectRefused(client, change);
    EXPECT_EQ(Exec(client, "SHOW standard_conforming_strings").First(), "off");
}

// A setting changed by code on the server, out of the guard's sight,
// reaches it with the reply: the next text is read by the new setting,
// and with a client_encoding other than UTF8 no text is taken.
TEST_F(PgRoleEscapes, TheGuardFollowsTheSettingsTheServerReports) {
    TestClient client;
    ASSERT_TRUE(Login(client));
    const std::string escape = "SELECT 'x\\'' , " + ToBob() + " , ''''";
    Ran on = Exec(client, escape);
    EXPECT_EQ(on.returnCode, -1);
    EXPECT_EQ(on.text.find("cannot be changed"), std::string::npos)
        << "on, a syntax error of PostgreSQL's: " << on.text;
    EXPECT_EQ(Exec(client, "SELECT current_user").First(), anna_);

    Ran off = Exec(client, "DO $$BEGIN PERFORM set_config('standard_conforming_strings', 'off', false); END$$");
    ASSERT_EQ(off.returnCode, 0) << off.text;
    ExpectRefused(client, escape);

    Ran sjis = Exec(client, "DO $$BEGIN PERFORM set_config('client_encoding', 'SJIS', false); END$$");
    ASSERT_EQ(sjis.returnCode, 0) << sjis.text;
    Ran refused = Exec(client, "SELECT 1");
    EXPECT_EQ(refused.returnCode, -1);
    EXPECT_EQ(refused.sqlstate, "37000");
    EXPECT_NE(refused.text.find("client_encoding is SJIS"), std::string::npos) << refused.text;
}

}  // namespace
}  // namespace vtest
