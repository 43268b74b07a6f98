// Each vordad user's sessions run as its own PostgreSQL role, so that
// PostgreSQL's grants decide what the user may do: one user reads a table
// another may not, no text of the second lets it leave its role, and a
// role vordad cannot take refuses the login.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "postgres/pg_fixture.h"
#include "postgres/pg_sessions.h"
#include "support/files.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

class PgRoles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(SuperuserConninfo().empty()) << "run through tests/pg/with_cluster.sh";
        conninfo_ = CreateDatabase();
        ASSERT_FALSE(conninfo_.empty());
        std::string tag = std::to_string(getpid());
        // A quote and a blank in the name: it reaches PostgreSQL as a
        // quoted identifier or not at all.
        reader_ = "vordo reader\"" + tag;
        outsider_ = "vordo_outsider_" + tag;
        stranger_ = "vordo_stranger_" + tag;
        std::string super = SuperuserConninfo() + " dbname=" + DatabaseName();
        ASSERT_EQ(Admin(super,
                        {
                            "CREATE ROLE " + Quoted(reader_) + " NOLOGIN",
                            "CREATE ROLE " + outsider_ + " NOLOGIN",
                            "CREATE ROLE " + stranger_ + " NOLOGIN",
                            "GRANT " + Quoted(reader_) + ", " + outsider_ + " TO vordad_tests",
                            "CREATE TABLE secret (v text)",
                            "INSERT INTO secret VALUES ('only for the reader')",
                            "GRANT SELECT ON secret TO " + Quoted(reader_),
                        }),
                  "");
        users_ = dir_.File("users");
        ASSERT_EQ(AddUser(users_, "reader", "pass-r", {"--role", reader_}), 0);
        ASSERT_EQ(AddUser(users_, "outsider", "pass-o", {"--role", outsider_}), 0);
        ASSERT_EQ(AddUser(users_, "plain", "pass-p", {}), 0);
        ASSERT_EQ(AddUser(users_, "lost", "pass-l", {"--role", "vordo_no_such_role"}), 0);
        ASSERT_EQ(AddUser(users_, "stranger", "pass-s", {"--role", stranger_}), 0);
        server_ = std::make_unique<VordadProcess>(
            std::vector<std::string>{"--postgres", conninfo_, "--vordad-logins", "--users", users_}, false);
        ASSERT_TRUE(server_->Started()) << server_->LogText();
    }
    void TearDown() override {
        server_.reset();
        Admin(SuperuserConninfo() + " dbname=" + DatabaseName(),
              {"DROP TABLE IF EXISTS secret", "DROP ROLE IF EXISTS " + Quoted(reader_),
               "DROP ROLE IF EXISTS " + outsider_, "DROP ROLE IF EXISTS " + stranger_});
    }
    std::string DatabaseName() const { return conninfo_.substr(conninfo_.rfind("dbname=") + 7); }

    int Login(TestClient& client, const std::string& user, const std::string& password, std::string* state = nullptr) {
        ServerRecord refusal;
        int rc = client.StartAs(server_->Port(), user, password, &refusal);
        if (state)
            *state = refusal.sqlstate;
        return rc;
    }

    TempDir dir_;
    std::string conninfo_, users_, reader_, outsider_, stranger_;
    std::unique_ptr<VordadProcess> server_;
};

TEST_F(PgRoles, EachUserHasItsRolesRights) {
    TestClient reader, outsider, plain;
    ASSERT_EQ(Login(reader, "reader", "pass-r"), 0);
    ASSERT_EQ(Login(outsider, "outsider", "pass-o"), 0);
    ASSERT_EQ(Login(plain, "plain", "pass-p"), 0);
    EXPECT_EQ(CurrentUser(reader), reader_);
    EXPECT_EQ(CurrentUser(outsider), outsider_);
    // No role: vordad's own, as before. vordad_tests inherits the rights
    // of the roles it is granted, the reader's too, so that a session
    // that went back to it could read the table.
    EXPECT_EQ(CurrentUser(plain), "vordad_tests");
    EXPECT_EQ(Exec(plain, "SELECT v FROM secret").returnCode, 0);

    Ran read = Exec(reader, "SELECT v FROM secret");
    ASSERT_EQ(read.returnCode, 0) << read.text;
    ASSERT_EQ(read.rows.size(), 1u);
    EXPECT_EQ(read.rows[0][0], "only for the reader");
    Ran refused = Exec(outsider, "SELECT v FROM secret");
    EXPECT_EQ(refused.returnCode, -1);
    EXPECT_EQ(refused.sqlstate, "37000");
    EXPECT_NE(refused.text.find("permission denied"), std::string::npos) << refused.text;
    ASSERT_TRUE(server_->WaitForLog("as user \"reader\" (password checked, role \"" + reader_ + "\")"))
        << server_->LogText();
}

TEST_F(PgRoles, NoTextOfTheClientLeavesItsRole) {
    // Without the refusal these would work: vordad's login role may take
    // the reader's role, as it must to serve the reader, and holds its
    // rights itself.
    ASSERT_EQ(Admin(conninfo_, {"SET ROLE " + Quoted(reader_), "SELECT v FROM secret"}), "");
    ASSERT_EQ(Admin(conninfo_, {"SET ROLE " + outsider_, "RESET ROLE", "SELECT v FROM secret"}), "");

    TestClient outsider;
    ASSERT_EQ(Login(outsider, "outsider", "pass-o"), 0);
    std::string reader = Quoted(reader_);
    std::string literal = "'" + reader_ + "'";
    for (const std::string& escape : std::vector<std::string>{
             "RESET ROLE",
             "SET ROLE " + reader,
             "SET LOCAL ROLE " + reader,
             "SET \"role\" TO " + literal,
             "SET SESSION AUTHORIZATION DEFAULT",
             "DISCARD ALL",
             "SELECT set_config('role', " + literal + ", false)",
         }) {
        SCOPED_TRACE(escape);
        Ran run = Exec(outsider, escape);
        EXPECT_EQ(run.returnCode, -1);
        EXPECT_EQ(run.sqlstate, "37000");
        EXPECT_NE(run.text.find("cannot be changed"), std::string::npos) << run.text;
        EXPECT_EQ(CurrentUser(outsider), outsider_);
        Ran read = Exec(outsider, "SELECT v FROM secret");
        EXPECT_EQ(read.returnCode, -1);
        EXPECT_NE(read.text.find("permission denied"), std::string::npos) << read.text;
    }
    // Settings that are the session's own still change.
    EXPECT_EQ(Exec(outsider, "SET search_path TO public").returnCode, 0);
    // A user without a role has nothing to leave: its texts run as before.
    TestClient plain;
    ASSERT_EQ(Login(plain, "plain", "pass-p"), 0);
    EXPECT_EQ(Exec(plain, "RESET ROLE").returnCode, 0);
}

TEST_F(PgRoles, ARoleVordadCannotTakeRefusesTheLogin) {
    struct Case {
        const char* user;
        const char* password;
        std::string role;
        const char* why;
    } cases[] = {
        {"lost", "pass-l", "vordo_no_such_role", "does not exist"},
        {"stranger", "pass-s", stranger_, "permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        TestClient client;
        std::string state;
        EXPECT_EQ(Login(client, c.user, c.password, &state), -1);
        EXPECT_EQ(state, "28000");
        EXPECT_TRUE(client.ReadUntilClosed());
        std::string line = std::string("login of user \"") + c.user + "\" refused: its PostgreSQL role \"" + c.role +
                           "\" cannot be taken: ";
        ASSERT_TRUE(server_->WaitForLog(line)) << server_->LogText();
        std::string log = server_->LogText();
        EXPECT_NE(log.find(c.why, log.find(line)), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace vtest
