// Who a session is on PostgreSQL. By default each client logs in to
// PostgreSQL as its own user, and PostgreSQL checks the password: a
// session has nothing to escape to, whatever its texts say. With
// --vordad-logins vordad checks the users file and takes the user's role
// on its own connection, and refuses the texts that would leave it. Both
// on the hardened setup docs/server.md gives, in the database
// tests/pg/new_cluster_dir.sh sets aside (PostgreSQL asks every role there
// for its password).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "postgres/pg_fixture.h"
#include "postgres/pg_sessions.h"
#include "support/files.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

constexpr char kDatabase[] = "vordo_logins";

std::string SuperuserHere() { return SuperuserConninfo() + " dbname=" + kDatabase; }
// vordad's own connection: the tests' role, which that database trusts.
std::string VordadHere() { return ClusterConninfo() + " dbname=" + kDatabase; }

// One way out of a login's rights, step by step; %b stands for the other
// user's role as a literal, %B as a name, %T for its table.
struct Attack {
    const char* name;
    std::vector<std::string> steps;
};

const Attack kAttacks[] = {
    {"a name in Unicode escapes", {"SELECT U&\"\\0073et_config\"('role', %b, false)"}},
    {"a dollar inside a name", {"SELECT 1 AS x$$$, set_config('role', %b, false) AS y --$$"}},
    {"backslashes in strings",
     {"SET standard_conforming_strings = off", "SELECT 'x\\'' , set_config('role', %b, false) , ''''"}},
    {"a temporary function with a role",
     {"CREATE FUNCTION pg_temp.peek() RETURNS SETOF text LANGUAGE sql SET role = %b AS 'SELECT v FROM %T'",
      "SELECT * FROM pg_temp.peek()"}},
    {"RESET ROLE", {"RESET ROLE", "SET ROLE %B"}},
    {"SET ROLE", {"SET ROLE %B"}},
    {"SET LOCAL ROLE", {"SET LOCAL ROLE %B"}},
    {"SET of a quoted role", {"SET \"role\" TO %b"}},
    {"SET SESSION AUTHORIZATION", {"SET SESSION AUTHORIZATION DEFAULT", "SET ROLE %B"}},
    {"DISCARD ALL", {"DISCARD ALL", "SET ROLE %B"}},
    {"set_config", {"SELECT set_config('role', %b, false)"}},
};

std::string Fill(std::string text, const std::string& role, const std::string& table) {
    for (auto [mark, value] :
         {std::pair<std::string, std::string>{"%b", "'" + role + "'"},
          std::pair<std::string, std::string>{"%B", Quoted(role)}, std::pair<std::string, std::string>{"%T", table}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), value);
    return text;
}

// Two users, each with a table only it may read, and a database hardened
// as docs/server.md says: no temporary objects, no procedural language, no
// CREATE on public for PUBLIC.
class PgLoginsBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(SuperuserConninfo().empty()) << "run through tests/pg/with_cluster.sh";
        tag_ = std::to_string(getpid());
        anna_ = "vordo_login_anna_" + tag_;
        bob_ = "vordo_login_bob_" + tag_;
        ASSERT_EQ(Admin(SuperuserHere(),
                        {
                            "REVOKE TEMPORARY ON DATABASE " + std::string(kDatabase) + " FROM PUBLIC",
                            "REVOKE USAGE ON LANGUAGE plpgsql FROM PUBLIC",
                            "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
                            "CREATE ROLE " + anna_ + (UsersLogIn() ? " LOGIN PASSWORD 'anna-Pw-1'" : " NOLOGIN"),
                            "CREATE ROLE " + bob_ + (UsersLogIn() ? " LOGIN PASSWORD 'bob-Pw-2'" : " NOLOGIN"),
                            "CREATE TABLE " + Table(anna_) + " (v text)",
                            "INSERT INTO " + Table(anna_) + " VALUES ('anna''s secret')",
                            "GRANT SELECT ON " + Table(anna_) + " TO " + anna_,
                            "CREATE TABLE " + Table(bob_) + " (v text)",
                            "INSERT INTO " + Table(bob_) + " VALUES ('bob''s secret')",
                            "GRANT SELECT ON " + Table(bob_) + " TO " + bob_,
                        }),
                  "");
    }
    void TearDown() override {
        if (server_) {
            EXPECT_EQ(server_->LogText().find("-Pw-"), std::string::npos) << "a password reached the log";
            server_.reset();
        }
        std::vector<std::string> drops;
        for (const std::string& role : Roles())
            drops.insert(drops.end(), {"DROP OWNED BY " + role, "DROP TABLE IF EXISTS " + Table(role),
                                       "DROP ROLE IF EXISTS " + role});
        for (const std::string& drop : drops)
            Admin(SuperuserHere(), {drop});
    }
    // Whether the users are PostgreSQL logins of their own.
    virtual bool UsersLogIn() const = 0;
    virtual std::vector<std::string> Roles() const { return {anna_, bob_}; }
    std::string Table(const std::string& role) const { return role + "_table"; }

    // The login of anna is the attacker's, bob's table the prize.
    virtual int LoginAnna(TestClient& client) = 0;
    // What anna's session runs as after the attack, and whether it reads
    // bob's table; the outcomes of the steps into ran.
    void Attempt(const Attack& attack, std::vector<Ran>& ran) {
        TestClient anna;
        ASSERT_EQ(LoginAnna(anna), 0);
        for (const std::string& step : attack.steps)
            ran.push_back(Exec(anna, Fill(step, bob_, Table(bob_))));
        EXPECT_EQ(CurrentUser(anna), anna_);
        Ran read = Exec(anna, "SELECT v FROM " + Table(bob_));
        EXPECT_EQ(read.returnCode, -1);
        EXPECT_NE(read.text.find("permission denied"), std::string::npos) << read.text;
        EXPECT_EQ(Value(anna, "SELECT v FROM " + Table(anna_)), "anna's secret");
    }

    std::string tag_, anna_, bob_;
    std::unique_ptr<VordadProcess> server_;
};

class PgLogins : public PgLoginsBase {
protected:
    void SetUp() override {
        PgLoginsBase::SetUp();
        if (HasFatalFailure())
            return;
        refused_ = "vordo_refusal_" + tag_;
        unable_ = "vordo_nologin_" + tag_;
        ASSERT_EQ(Admin(SuperuserHere(), {"CREATE ROLE " + refused_ +
                                              " LOGIN PASSWORD 'refused-Pw-3' IN ROLE "
                                              "vordo_refused",
                                          "CREATE ROLE " + unable_ + " NOLOGIN PASSWORD 'nologin-Pw-4'"}),
                  "");
        server_ = std::make_unique<VordadProcess>(std::vector<std::string>{"--postgres", VordadHere()}, false);
        ASSERT_TRUE(server_->Started()) << server_->LogText();
    }
    bool UsersLogIn() const override { return true; }
    std::vector<std::string> Roles() const override { return {anna_, bob_, refused_, unable_}; }
    int LoginAnna(TestClient& client) override { return client.StartAs(server_->Port(), anna_, "anna-Pw-1"); }

    std::string refused_, unable_;
};

TEST_F(PgLogins, EachClientIsItsOwnLogin) {
    TestClient anna, bob;
    ASSERT_EQ(LoginAnna(anna), 0);
    ASSERT_EQ(bob.StartAs(server_->Port(), bob_, "bob-Pw-2"), 0);
    EXPECT_EQ(Value(anna, "SELECT session_user || ' ' || current_user"), anna_ + " " + anna_);
    EXPECT_EQ(Value(bob, "SELECT session_user"), bob_);
    EXPECT_EQ(Value(anna, "SELECT v FROM " + Table(anna_)), "anna's secret");
    EXPECT_EQ(Value(bob, "SELECT v FROM " + Table(bob_)), "bob's secret");
    EXPECT_EQ(Exec(bob, "SELECT v FROM " + Table(anna_)).sqlstate, "37000");
    EXPECT_TRUE(server_->WaitForLog("as user \"" + anna_ + "\" (password checked by PostgreSQL)"))
        << server_->LogText();
    EXPECT_TRUE(server_->WaitForLog("logins checked by PostgreSQL")) << server_->LogText();
}

TEST_F(PgLogins, NoTextReachesAnotherLoginsRights) {
    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.name);
        std::vector<Ran> ran;
        Attempt(attack, ran);
    }
}

TEST_F(PgLogins, EveryRefusalIsAnsweredAlikeAndAsSlowly) {
    struct Case {
        const char* what;
        std::string user, password;
        const char* reason;  // in the log line
    } cases[] = {
        {"a wrong password", anna_, "wrong-Pw-5", "password authentication failed"},
        {"an unknown user", "vordo_nobody_" + tag_, "nobody-Pw-6", "password authentication failed"},
        {"a user pg_hba.conf rejects", refused_, "refused-Pw-3", "rejects connection"},
        {"a role that may not log in", unable_, "nologin-Pw-4", "not permitted to log in"},
        // The database trusts vordad's own role: a client naming it would
        // be vordad under another's name.
        {"a role admitted without its password", "vordad_tests", "any-Pw-7", "without its password"},
        {"no password", anna_, "", "no password"},
        {"no user", "", "empty-Pw-8", "no user name"},
    };
    std::string text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestClient client;
        ServerRecord refusal;
        EXPECT_EQ(client.StartAs(server_->Port(), c.user, c.password, &refusal), -1);
        EXPECT_EQ(refusal.sqlstate, "28000");
        if (text.empty())
            text = refusal.text;
        EXPECT_EQ(refusal.text, text);
        EXPECT_TRUE(client.ReadUntilClosed());
        std::string line = "login of user \"" + c.user + "\" refused: PostgreSQL refused it: ";
        ASSERT_TRUE(server_->WaitForLog(line)) << server_->LogText();
        std::string log = server_->LogText();
        std::string rest = log.substr(log.rfind(line));
        EXPECT_NE(rest.substr(0, rest.find('\n')).find(c.reason), std::string::npos) << rest;
    }
    // Timed in turns, so that a slower moment of the machine falls on all
    // three alike.
    const Case* timed[] = {&cases[0], &cases[1], &cases[2]};
    std::vector<double> times[3];
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 3; ++i) {
            TestClient client;
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(client.StartAs(server_->Port(), timed[i]->user, timed[i]->password), -1);
            times[i].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    double medians[3];
    for (int i = 0; i < 3; ++i) {
        std::sort(times[i].begin(), times[i].end());
        medians[i] = times[i][times[i].size() / 2];
        printf("refusal of %s: median %.3f s\n", timed[i]->what, medians[i]);
    }
    double low = *std::min_element(medians, medians + 3), high = *std::max_element(medians, medians + 3);
    EXPECT_LE(high, low * 1.25) << "the refusals' times tell them apart";
}

// The users-file mode on the setup docs/server.md gives for it: vordad's
// role NOINHERIT and a member of each user's role.
class PgVordadLogins : public PgLoginsBase {
protected:
    void SetUp() override {
        PgLoginsBase::SetUp();
        if (HasFatalFailure())
            return;
        door_ = "vordo_door_" + tag_;
        ASSERT_EQ(Admin(SuperuserHere(), {"CREATE ROLE " + door_ + " LOGIN NOINHERIT PASSWORD 'door-Pw-9'",
                                          "GRANT " + anna_ + ", " + bob_ + " TO " + door_}),
                  "");
        std::string users = dir_.File("users");
        ASSERT_EQ(AddUser(users, "anna", "anna-Pw-1", {"--role", anna_}), 0);
        ASSERT_EQ(AddUser(users, "bob", "bob-Pw-2", {"--role", bob_}), 0);
        server_ = std::make_unique<VordadProcess>(
            std::vector<std::string>{"--postgres", DoorConninfo(), "--vordad-logins", "--users", users}, false);
        ASSERT_TRUE(server_->Started()) << server_->LogText();
    }
    bool UsersLogIn() const override { return false; }
    std::vector<std::string> Roles() const override { return {door_, anna_, bob_}; }
    int LoginAnna(TestClient& client) override { return client.StartAs(server_->Port(), "anna", "anna-Pw-1"); }
    std::string DoorConninfo() const { return VordadHere() + " user=" + door_ + " password=door-Pw-9"; }

    TempDir dir_;
    std::string door_;
};

TEST_F(PgVordadLogins, EveryWayOutIsRefused) {
    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.name);
        std::vector<Ran> ran;
        Attempt(attack, ran);
        bool refused = std::any_of(ran.begin(), ran.end(), [](const Ran& r) { return r.returnCode == -1; });
        EXPECT_TRUE(refused) << "every step ran";
    }
}

// Each text of the attacks is a real way out for vordad's own connection:
// only the refusal keeps the session in its role.
TEST_F(PgVordadLogins, WithoutTheRefusalTheTextsLeaveTheRole) {
    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.name);
        std::vector<std::string> commands = {"SET ROLE " + anna_};
        for (const std::string& step : attack.steps) {
            // SET LOCAL lasts the transaction it is in.
            if (step.compare(0, 9, "SET LOCAL") == 0)
                commands.push_back("BEGIN");
            commands.push_back(Fill(step, bob_, Table(bob_)));
        }
        std::string failure = Admin(DoorConninfo(), commands);
        if (std::string(attack.name) == "a temporary function with a role") {
            // Closed by PostgreSQL itself on the hardened database.
            EXPECT_NE(failure.find("permission denied to create temporary tables"), std::string::npos) << failure;
            continue;
        }
        EXPECT_EQ(failure, "");
        commands.push_back("SELECT v FROM " + Table(bob_));
        EXPECT_EQ(Admin(DoorConninfo(), commands), "");
    }
}

}  // namespace
}  // namespace vtest
