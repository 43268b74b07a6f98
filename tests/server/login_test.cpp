// Logins: the users file kept by "vordad user", passwords checked on the
// connect request, trust mode for loopback clients, and the data source
// name selecting one of several databases.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/result_rows.h"
#include "support/vordad_process.h"
#include "client/test_client.h"
#include "auth/login_policy.h"
#include "support/files.h"

namespace vtest {
namespace {

// Runs vordad with args and the text on its standard input; the exit status.
std::vector<std::string> Lines(const std::string& text) {
    // Only text that ends in a newline counts as a line: "a\nb" gives {"a"} and empty text gives
    // no lines. The checks on the number of users therefore also rely on every record in the users
    // file being terminated.
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The defaults describe an attempt that got no answer to its connect request. Since -1000 is
// neither 0 nor -1, a test expecting acceptance or refusal fails when the server could not be
// reached.
struct Login {
    int returnCode = -1000;
    std::string sqlstate;
    bool closedAfterwards = false;
};

// A refused login leaves the error request to the client, then the
// server ends the session; other failures leave it open.
Login Connect(int port, const std::string& user, const std::string& password, const std::string& dataSource = "demo",
              bool refusal = true) {
    Login result;
    TestClient client;
    // The client's own Login must answer 0 before the connect request is sent; user name and
    // password travel in the latter.
    if (!client.Open(port) || client.Login() != 0)
        return result;
    vordo::ConnectRequest connect;
    SetText(connect.dataSource()->value, dataSource);
    SetText(connect.userName()->value, user);
    SetText(connect.password()->value, password);
    result.returnCode = client.Exchange(connect);
    if (result.returnCode != 0) {
        // The error request has to go out before waiting for the close, because after a refusal it
        // is the last thing the session still answers.
        vordo::ErrorRequest error;
        if (client.Exchange(error) == 0)
            result.sqlstate = Text(error.sqlstate()->value);
        // With refusal false this wait is skipped, as the server keeps such a session open.
        // closedAfterwards then stays false and says nothing about the connection.
        if (refusal)
            result.closedAfterwards = client.ReadUntilClosed();
    }
    return result;
}

// Alice is added twice around bob. Two lines with alice still first show that the second add
// replaced her record where it stood instead of appending another.
TEST(Users, TheUserCommandKeepsOneHashedLinePerUser) {
    TempDir dir;
    std::string users = dir.File("users");
    ASSERT_EQ(RunVordad("user add alice --users " + users, "first password\n"), 0);
    ASSERT_EQ(RunVordad("user add bob --users " + users, "bob's\n"), 0);
    ASSERT_EQ(RunVordad("user add alice --users " + users, "second password\n"), 0);
    std::vector<std::string> lines = Lines(ReadFile(users));
    ASSERT_EQ(lines.size(), 2u);
    // The 16 characters are "alice:" (6) and "$argon2id$" (10), so this pins both the user name
    // and the hash scheme without depending on the salt.
    EXPECT_EQ(lines[0].compare(0, 16, "alice:$argon2id$"), 0) << lines[0];
    EXPECT_EQ(lines[1].compare(0, 4, "bob:"), 0);
    std::string text = ReadFile(users);
    // Both of alice's passwords contain the word "password", so one search covers the old and the
    // new one.
    EXPECT_EQ(text.find("password"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(users.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. What is left must be read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(RunVordad("user remove bob --users " + users, ""), 0);
    EXPECT_EQ(Lines(ReadFile(users)).size(), 1u);
    struct Case {
        std::string args, input;
    };
    // Each of these commands must fail and also leave the file alone; the count after the loop
    // still has to be the one line of alice.
    for (const Case& c : std::vector<Case>{
             {"user remove bob --users " + users, ""},     // no longer there
             {"user add alice --users " + users, "\n"},    // empty password
             {"user add al:ice --users " + users, "x\n"},  // not a user name
             {"user add alice", "x\n"},                    // no users file
             {"user rename alice --users " + users, "x\n"},
         }) {
        EXPECT_NE(RunVordad(c.args, c.input), 0) << c.args;
    }
    EXPECT_EQ(Lines(ReadFile(users)).size(), 1u);
}

// The role column: set, kept when the password changes, dropped on
// request; a line without one stays as it was.
TEST(Users, TheUserCommandKeepsEachUsersRole) {
    TempDir dir;
    std::string users = dir.File("users");
    ASSERT_EQ(RunVordad("user add alice --users " + users + " --role 'alice role'", "a\n"), 0);
    ASSERT_EQ(RunVordad("user add bob --users " + users, "b\n"), 0);
    // A line is name:hash or name:hash:role, so the role starts after the second colon. The file
    // is read again on each call, which lets the same lambda see the effect of every command.
    auto roleOf = [&](size_t line) {
        std::string text = Lines(ReadFile(users)).at(line);
        size_t hashEnd = text.find(':', text.find(':') + 1);
        return hashEnd == std::string::npos ? std::string("(none)") : text.substr(hashEnd + 1);
    };
    EXPECT_EQ(roleOf(0), "alice role");
    EXPECT_EQ(roleOf(1), "(none)");
    // Without a role option the new password must not cost alice her role; dropping it takes the
    // explicit --no-role below.
    ASSERT_EQ(RunVordad("user add alice --users " + users, "new\n"), 0);
    EXPECT_EQ(roleOf(0), "alice role");
    ASSERT_EQ(RunVordad("user add alice --users " + users + " --no-role", "new\n"), 0);
    EXPECT_EQ(roleOf(0), "(none)");
    // The refused roles are one with a colon, which is the field separator, an empty one, one of
    // 64 characters and one with a tab. The last relies on the shell running printf inside the
    // double quotes to produce a real tab.
    for (const std::string& bad :
         {std::string("'a:b'"), std::string("''"), std::string(64, 'r'), std::string("\"$(printf 'a\\tb')\"")}) {
        EXPECT_NE(RunVordad("user add alice --users " + users + " --role " + bad, "x\n"), 0) << bad;
        EXPECT_EQ(roleOf(0), "(none)") << bad;
    }
    EXPECT_NE(RunVordad("user remove bob --users " + users + " --role r", ""), 0);

    // The role comes with the accepted password only; a role line vordad
    // would not write admits nobody.
    ASSERT_EQ(RunVordad("user add alice --users " + users + " --role reader", "a\n"), 0);
    using vordad::LoginPolicy;
    // Both strings are filled by Check and reused between the calls. The empty role after the
    // wrong password thus shows that a failed check clears the "reader" left by the accepted one.
    std::string role, detail;
    EXPECT_EQ(LoginPolicy(users, false).Check("alice", "a", false, role, detail), LoginPolicy::Outcome::Accepted);
    EXPECT_EQ(role, "reader");
    EXPECT_EQ(LoginPolicy(users, false).Check("alice", "b", false, role, detail), LoginPolicy::Outcome::WrongPassword);
    EXPECT_EQ(role, "");
    // Lines strips the newline, so the control byte lands at the end of the role: "reader" becomes
    // "reader\x01". The password is still right, yet the outcome must be Unreadable and the role
    // empty.
    WriteFile(users, Lines(ReadFile(users)).at(0) + "\x01\n");
    EXPECT_EQ(LoginPolicy(users, false).Check("alice", "a", false, role, detail), LoginPolicy::Outcome::Unreadable);
    EXPECT_EQ(role, "");
}

// SQLite has no roles: the user logs in, and the log says the role is
// ignored.
TEST(Users, ARoleOnSqliteIsIgnoredWithAWarning) {
    TempDir dir;
    std::string users = dir.File("users");
    ASSERT_EQ(RunVordad("user add alice --users " + users + " --role reader", "a\n"), 0);
    VordadProcess server({"--users", users});
    ASSERT_TRUE(server.Started()) << server.LogText();
    // The login comes first because the warning waited for next is about this user's role.
    EXPECT_EQ(Connect(server.Port(), "alice", "a").returnCode, 0);
    EXPECT_TRUE(server.WaitForLog(
        "warning: the role \"reader\" of user \"alice\" is ignored: this database engine has no roles"))
        << server.LogText();
}

class Logins : public ::testing::Test {
protected:
    void SetUp() override {
        users_ = dir_.File("users");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // half-filled users file. Each test gets its own fixture object and so may change the file
        // freely.
        ASSERT_EQ(RunVordad("user add alice --users " + users_, "wonderland\n"), 0);
        ASSERT_EQ(RunVordad("user add bob --users " + users_, "builder\n"), 0);
    }
    TempDir dir_;
    std::string users_;
};

TEST_F(Logins, PasswordsAreCheckedAndNeverLogged) {
    VordadProcess server({"--users", users_});
    ASSERT_TRUE(server.Started()) << server.LogText();
    struct Case {
        std::string user, password;
        bool accepted;
    };
    // "builder" is a valid password, but bob's, so alice's refusal with it shows that the password
    // is matched to its user. An unknown user gets the same -1 and 28000 as a wrong password; the
    // difference shows in the log alone.
    for (const Case& c : std::vector<Case>{
             {"alice", "wonderland", true},
             {"bob", "builder", true},
             {"alice", "builder", false},
             {"alice", "Wonderland", false},
             {"alice", "", false},
             {"carol", "wonderland", false},
             {"", "", false},
             {"alice:x", "wonderland", false},
         }) {
        Login login = Connect(server.Port(), c.user, c.password);
        if (c.accepted) {
            EXPECT_EQ(login.returnCode, 0) << c.user;
        } else {
            EXPECT_EQ(login.returnCode, -1) << c.user << "/" << c.password;
            EXPECT_EQ(login.sqlstate, "28000") << c.user;
            // One attempt per connection.
            EXPECT_TRUE(login.closedAfterwards) << c.user;
        }
    }
    // The attempts run one after another and carol's comes after alice's, so once her line is
    // there the log can be copied and searched for the earlier refusals.
    ASSERT_TRUE(server.WaitForLog("login of user \"carol\" refused: unknown user"));
    std::string log = server.LogText();
    EXPECT_NE(log.find("login of user \"alice\" refused: wrong password"), std::string::npos);
    // "Wonderland" was a refused guess: mistyped passwords must stay out of the log as well as the
    // right ones. It needs its own search because find is case-sensitive.
    for (const char* secret : {"wonderland", "Wonderland", "builder"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    // A user added while the server runs logs in without a restart.
    ASSERT_EQ(RunVordad("user add carol --users " + users_, "late\n"), 0);
    EXPECT_EQ(Connect(server.Port(), "carol", "late").returnCode, 0);
}

TEST_F(Logins, TrustModeAcceptsAnyLoginFromLoopback) {
    // Without a users file on a loopback address, and with --trust-loopback
    // beside a users file.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--users", users_, "--trust-loopback"}}) {
        VordadProcess server(args);
        ASSERT_TRUE(server.Started()) << server.LogText();
        EXPECT_EQ(Connect(server.Port(), "anyone", "anything").returnCode, 0);
        // In the second round alice is in the users file with another password. She is still
        // accepted, so trust for loopback goes before the password check.
        EXPECT_EQ(Connect(server.Port(), "alice", "not her password").returnCode, 0);
        EXPECT_TRUE(server.WaitForLog("trusted loopback client"));
    }
    VordadProcess plain;
    EXPECT_NE(plain.LogText().find("trust mode"), std::string::npos);
    EXPECT_EQ(Connect(plain.Port(), "someone", "not in the log").returnCode, 0);
    // Waiting for the login's own line first gives the next check its meaning: the password is
    // absent from a log that already reports this login.
    ASSERT_TRUE(plain.WaitForLog("as user \"someone\""));
    EXPECT_EQ(plain.LogText().find("not in the log"), std::string::npos);
}

TEST_F(Logins, TrustModeNeverAdmitsOtherPeers) {
    using vordad::LoginPolicy;
    std::string detail;
    struct Case {
        LoginPolicy policy;
        bool fromLoopback;
        LoginPolicy::Outcome outcome;
    };
    // The policy takes the users file, empty for none, and whether loopback is trusted. Trusted
    // needs both the flag and a loopback peer. With the flag but another peer, the password
    // decides if there is a file, and without a file the login is not allowed.
    for (const Case& c : std::vector<Case>{
             {LoginPolicy("", true), true, LoginPolicy::Outcome::Trusted},
             {LoginPolicy("", true), false, LoginPolicy::Outcome::NotAllowed},
             {LoginPolicy(users_, true), false, LoginPolicy::Outcome::WrongPassword},
             {LoginPolicy(users_, false), true, LoginPolicy::Outcome::WrongPassword},
         }) {
        std::string role;
        EXPECT_EQ(c.policy.Check("alice", "guess", c.fromLoopback, role, detail), c.outcome);
    }
    std::string role;
    EXPECT_EQ(LoginPolicy(users_, false).Check("alice", "wonderland", false, role, detail),
              LoginPolicy::Outcome::Accepted);
    EXPECT_TRUE(vordad::IsLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(vordad::IsLoopbackAddress("127.8.9.10"));
    EXPECT_FALSE(vordad::IsLoopbackAddress("10.0.0.1"));
    EXPECT_FALSE(vordad::IsLoopbackAddress("0.0.0.0"));
}

TEST_F(Logins, ANonLoopbackAddressNeedsAUsersFile) {
    // Refused before anything is bound.
    std::string db = dir_.File("x.db");
    EXPECT_NE(RunVordad("--listen 0.0.0.0 --port 0 --database " + db, ""), 0);
    // A users file that was named but does not exist is an error, not a reason to fall back to
    // trust mode.
    EXPECT_NE(RunVordad("--port 0 --database " + db + " --users " + dir_.File("missing"), ""), 0);
}

TEST(DataSources, TheDataSourceNameSelectsTheDatabase) {
    TempDir dir;
    std::string databases = dir.path() + "/dbs";
    ASSERT_EQ(mkdir(databases.c_str(), 0700), 0);
    // Each database is created through a server started on that one file and stores its own name,
    // so the row read later proves which file was opened. "books.v2" shows that a dot inside a
    // name is fine.
    for (const char* name : {"shop", "books.v2"}) {
        VordadProcess init({"--database", databases + "/" + name + ".db"}, false);
        ASSERT_TRUE(init.Started());
        TestClient c;
        ASSERT_TRUE(c.Start(init.Port()));
        uint32_t id = c.AllocStatement();
        ASSERT_EQ(c.ExecDirect(id, std::string("CREATE TABLE t AS SELECT '") + name + "' AS which"), 0);
    }
    // This file really exists next to the databases directory. If the name were simply joined to
    // the path, "../outside" would find it and the connect would succeed.
    WriteFile(dir.path() + "/outside.db", "");
    VordadProcess server({"--databases", databases}, false);
    ASSERT_TRUE(server.Started()) << server.LogText();
    for (const char* name : {"shop", "books.v2"}) {
        TestClient c;
        ASSERT_TRUE(c.Open(server.Port()));
        ASSERT_EQ(c.Login(), 0);
        vordo::ConnectRequest connect;
        SetText(connect.dataSource()->value, name);
        ASSERT_EQ(c.Exchange(connect), 0) << name;
        uint32_t id = c.AllocStatement();
        ASSERT_EQ(c.ExecDirect(id, "SELECT which FROM t"), 0);
        EXPECT_EQ(FetchRows(c, id, {12}), (std::vector<std::vector<std::string>>{{name}}));
    }
    // The names cover a missing file, path parts, a leading dot, an empty name, a name that
    // already has the suffix and one with a space. All must give 08001, which sets them apart from
    // the 28000 of a refused login.
    for (const char* name : {"missing", "../outside", "dbs/shop", ".hidden", "", "shop.db", "sh op"}) {
        Login login = Connect(server.Port(), "tester", "", name, false);
        EXPECT_EQ(login.returnCode, -1) << name;
        EXPECT_EQ(login.sqlstate, "08001") << name;
    }
    // No database was made for a name the server does not have.
    EXPECT_FALSE(FileExists(databases + "/missing.db"));
    EXPECT_EQ(server.Stop(), 0) << server.LogText();
}

TEST(DataSources, ClientsReachNoOtherFile) {
    VordadProcess server;
    ASSERT_TRUE(server.Started());
    TestClient client;
    ASSERT_TRUE(client.Start(server.Port()));
    uint32_t id = client.AllocStatement();
    std::string other = server.Dir().File("other.db");
    // In SQLite both statements would create other.db: ATTACH opens a further database and VACUUM
    // INTO writes a copy. Both errors must mention attaching, and the file must not appear.
    for (const std::string& sql : {"ATTACH '" + other + "' AS x", "VACUUM INTO '" + other + "'"}) {
        EXPECT_EQ(client.ExecDirect(id, sql), -1) << sql;
        EXPECT_NE(client.Error(id).text.find("attached"), std::string::npos);
    }
    EXPECT_FALSE(FileExists(other));
    // Temporary tables stay the session's own business.
    EXPECT_EQ(client.ExecDirect(id, "CREATE TEMP TABLE scratch (a)"), 0);
}

}  // namespace
}  // namespace vtest
