// vordad with --postgres-standby on a primary and a streaming standby:
// the sessions in read-only mode read from the standby, the others from
// the primary, and while no standby answers everything runs on the
// primary.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "replicas/replicas.h"
#include "support/files.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

// A port nothing listens on: one the kernel gave out and took back.
std::string ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0)
        close(fd);
    if (!bound)
        ADD_FAILURE() << "no loopback port to leave closed: " << strerror(errno);
    return std::to_string(ntohs(address.sin_port));
}

class Standby : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(StandbyConninfo().empty()) << "run through tests/pg/with_cluster.sh on start_replicas.sh";
        static int counter = 0;
        table_ = "replicated_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        ASSERT_EQ(Direct(PrimaryConninfo(), "CREATE TABLE " + table_ + " (v text)"), "");
        ASSERT_EQ(Direct(PrimaryConninfo(), "INSERT INTO " + table_ + " VALUES ('from the primary')"), "");
        ASSERT_TRUE(StandbyCaughtUp());
    }
    void TearDown() override {
        if (server_) {
            EXPECT_EQ(server_->Stop(), 0) << server_->LogText();
        }
        Direct(PrimaryConninfo(), "DROP TABLE IF EXISTS " + table_);
    }
    void Start(const std::string& standby, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--postgres", BothHosts("read-write"), "--postgres-standby", standby,
                                      "--vordad-logins"};
        args.insert(args.end(), extra.begin(), extra.end());
        server_ = std::make_unique<VordadProcess>(args, false);
        ASSERT_TRUE(server_->Started()) << server_->LogText();
    }
    std::string Read(TestClient& client) { return Query(client, "SELECT v FROM " + table_).First(); }
    std::string Write(TestClient& client) {
        Outcome o = Query(client, "INSERT INTO " + table_ + " VALUES ('written')");
        return o.returnCode < 0 ? o.sqlstate : "";
    }

    std::string table_;
    std::unique_ptr<VordadProcess> server_;
};

// What the session does before its first statement, and where it runs.
struct Placement {
    const char* name;
    std::function<void(TestClient&)> before;
    const char* recovery;  // what pg_is_in_recovery() says through vordad
    const char* write;     // the state of an INSERT, "" when it succeeds
};

TEST_F(Standby, ReadOnlySessionsReadTheStandbyAndTheOthersThePrimary) {
    Start(BothHosts("standby"));
    auto readOnly = [](TestClient& c) { ASSERT_EQ(SetAccessMode(c, 1), 0); };
    auto isolation = [](int32_t level) {
        return [level](TestClient& c) {
            vordo::TxnIsolationRequest m;
            m.transactionIsolationLevel()->value = level;
            ASSERT_EQ(c.Exchange(m), 0);
        };
    };
    const Placement cases[] = {
        {"read-write", [](TestClient&) {}, "false", ""},
        // Refused by vordad before PostgreSQL sees it, as on the primary.
        {"read-only at connect", readOnly, "true", "25000"},
        {"read-only after other options",
         [&](TestClient& c) {
             ASSERT_EQ(SetAutocommit(c, 0), 0);
             isolation(4)(c);
             readOnly(c);
         },
         "true", "25000"},
        {"read-only, then read-write again",
         [&](TestClient& c) {
             readOnly(c);
             ASSERT_EQ(SetAccessMode(c, 0), 0);
         },
         "false", ""},
        // A hot standby serves no serializable transaction.
        {"read-only and serializable",
         [&](TestClient& c) {
             readOnly(c);
             isolation(8)(c);
         },
         "false", "25000"},
        {"read-only after a statement",
         [](TestClient& c) {
             ASSERT_EQ(Query(c, "SELECT 1").returnCode, 0);
             ASSERT_EQ(SetAccessMode(c, 1), 0);
         },
         "false", "25000"},
    };
    for (const Placement& p : cases) {
        SCOPED_TRACE(p.name);
        TestClient client;
        ASSERT_TRUE(client.Start(server_->Port()));
        p.before(client);
        EXPECT_EQ(InRecovery(client), p.recovery);
        EXPECT_EQ(Read(client), "from the primary");
        EXPECT_EQ(Write(client), p.write);
    }
    // The isolation level went along to the standby.
    TestClient client;
    ASSERT_TRUE(client.Start(server_->Port()));
    isolation(4)(client);
    ASSERT_EQ(SetAccessMode(client, 1), 0);
    EXPECT_EQ(Query(client, "SHOW transaction_isolation").First(), "repeatable read");
    EXPECT_EQ(InRecovery(client), "true");
    // What the primary writes the standby's sessions see once it is replayed.
    ASSERT_EQ(Direct(PrimaryConninfo(), "UPDATE " + table_ + " SET v = 'changed'"), "");
    ASSERT_TRUE(StandbyCaughtUp());
    EXPECT_EQ(Read(client), "changed");
    EXPECT_EQ(server_->LogText().find("no PostgreSQL standby"), std::string::npos);
}

TEST_F(Standby, WithoutAStandbyReadOnlySessionsUseThePrimaryAndTheLogSaysSoOnce) {
    // libpq keeps trying the list: neither a refusing port nor a primary
    // where a standby is asked for serves; nor does a standby on a
    // superuser role, whose rights every read-only client would have.
    const std::string missing = "host=127.0.0.1 port=" + ClosedPort() + " user=vordad_tests dbname=vordad_tests";
    const std::string noneAsked = "host=127.0.0.1 port=" + PortOf(PrimaryConninfo()) +
                                  " user=vordad_tests dbname=vordad_tests target_session_attrs=standby";
    const std::string superuser =
        "host=127.0.0.1 port=" + PortOf(StandbyConninfo()) + " user=vordo dbname=vordad_tests";
    for (const std::string& standby : {missing, noneAsked, superuser}) {
        SCOPED_TRACE(standby);
        Start(standby);
        for (int i = 0; i < 3; ++i) {
            TestClient client;
            ASSERT_TRUE(client.Start(server_->Port()));
            ASSERT_EQ(SetAccessMode(client, 1), 0);
            EXPECT_EQ(InRecovery(client), "false");
            EXPECT_EQ(Read(client), "from the primary");
            EXPECT_EQ(Write(client), "25000");
        }
        EXPECT_EQ(server_->Stop(), 0);
        std::string log = server_->LogText();
        size_t first = log.find("no PostgreSQL standby");
        ASSERT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("no PostgreSQL standby", first + 1), std::string::npos) << log;
        if (&standby == &superuser) {
            EXPECT_NE(log.find("is a superuser"), std::string::npos) << log;
        }
        server_.reset();
    }
}

TEST_F(Standby, OnlyALostServerEndsTheSession) {
    Start(BothHosts("standby"));
    // PostgreSQL refuses a write in a read-only transaction the client
    // asked for itself: an error like any other, the session goes on.
    TestClient client;
    ASSERT_TRUE(client.Start(server_->Port()));
    ASSERT_EQ(Query(client, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY").returnCode, 0);
    Outcome refused = Query(client, "INSERT INTO " + table_ + " VALUES ('refused')");
    EXPECT_EQ(refused.sqlstate, "25000") << refused.text;
    EXPECT_EQ(Read(client), "from the primary");

    // A backend ended by the server's administrator: the session ends
    // once its client has read why, and the next one works.
    std::string pid = Query(client, "SELECT CAST(pg_backend_pid() AS TEXT)").First();
    ASSERT_EQ(Direct(Env("VORDO_TEST_POSTGRES_SUPERUSER"), "SELECT CAST(pg_terminate_backend(" + pid + ") AS TEXT)"),
              "true");
    Outcome lost = Query(client, "SELECT v FROM " + table_);
    EXPECT_EQ(lost.sqlstate, "08S01");
    EXPECT_NE(lost.text.find("stopped or failed over; reconnect"), std::string::npos) << lost.text;
    EXPECT_TRUE(client.ReadUntilClosed());
    TestClient next;
    ASSERT_TRUE(next.Start(server_->Port()));
    EXPECT_EQ(Read(next), "from the primary");
    next.Close();
    EXPECT_EQ(server_->Stop(), 0);

    // A "primary" that is in recovery: a write of a read-write session
    // fails there as on a primary that was demoted, and the session ends.
    server_ = std::make_unique<VordadProcess>(
        std::vector<std::string>{"--postgres", StandbyConninfo(), "--vordad-logins"}, false);
    ASSERT_TRUE(server_->Started()) << server_->LogText();
    TestClient writer;
    ASSERT_TRUE(writer.Start(server_->Port()));
    Outcome demoted = Query(writer, "INSERT INTO " + table_ + " VALUES ('nowhere')");
    EXPECT_EQ(demoted.sqlstate, "08S01");
    EXPECT_NE(demoted.text.find("stopped or failed over; reconnect (cannot execute INSERT"), std::string::npos)
        << demoted.text;
    EXPECT_TRUE(writer.ReadUntilClosed());
}

int AddUser(const std::string& users, const std::string& name, const std::string& password, const std::string& role) {
    return RunVordad("user add " + name + " --users '" + users + "' --role '" + role + "'", password + "\n");
}

// A session logged in as a user of the users file, on data source demo.
void LogInAs(TestClient& client, int port, const std::string& user, const std::string& password) {
    ASSERT_TRUE(client.Open(port));
    ASSERT_EQ(client.Login(), 0);
    vordo::ConnectRequest connect;
    SetText(connect.dataSource()->value, "demo");
    SetText(connect.userName()->value, user);
    SetText(connect.password()->value, password);
    ASSERT_EQ(client.Exchange(connect), 0);
}

TEST_F(Standby, AUsersRoleHoldsOnTheStandbyToo) {
    const std::string role = "vordo_standby_reader_" + std::to_string(getpid());
    const std::string super = Env("VORDO_TEST_POSTGRES_SUPERUSER");
    ASSERT_EQ(Direct(super, "CREATE ROLE " + role + " NOLOGIN"), "");
    ASSERT_EQ(Direct(super, "GRANT " + role + " TO vordad_tests"), "");
    ASSERT_TRUE(StandbyCaughtUp());
    TempDir dir;
    std::string users = dir.File("users");
    ASSERT_EQ(AddUser(users, "reader", "pass-r", role), 0);
    Start(BothHosts("standby"), {"--users", users});

    TestClient client;
    ASSERT_NO_FATAL_FAILURE(LogInAs(client, server_->Port(), "reader", "pass-r"));
    ASSERT_EQ(SetAccessMode(client, 1), 0);
    EXPECT_EQ(InRecovery(client), "true");
    EXPECT_EQ(Query(client, "SELECT current_user").First(), role);
    // Nothing the role may not read: the grant decides on the standby too.
    EXPECT_EQ(Query(client, "SELECT v FROM " + table_).sqlstate, "37000");
    client.Close();
    EXPECT_EQ(server_->Stop(), 0);
    server_.reset();
    Direct(super, "DROP ROLE " + role);
}

// A standby whose login may not take a user's role: the session keeps that
// role on the primary, and the log says why, once.
TEST_F(Standby, AStandbyThatRefusesTheSessionsRoleLeavesItOnThePrimary) {
    const std::string suffix = std::to_string(getpid());
    const std::string role = "vordo_primary_reader_" + suffix, stranger = "vordo_standby_login_" + suffix;
    const std::string super = Env("VORDO_TEST_POSTGRES_SUPERUSER");
    ASSERT_EQ(Direct(super, "CREATE ROLE " + role + " NOLOGIN"), "");
    ASSERT_EQ(Direct(super, "GRANT " + role + " TO vordad_tests"), "");
    ASSERT_EQ(Direct(super, "CREATE ROLE " + stranger + " LOGIN"), "");
    ASSERT_TRUE(StandbyCaughtUp());
    TempDir dir;
    std::string users = dir.File("users");
    ASSERT_EQ(AddUser(users, "reader", "pass-r", role), 0);
    // The later user= of a libpq string wins.
    Start(StandbyConninfo() + " user=" + stranger, {"--users", users});

    for (int i = 0; i < 2; ++i) {
        TestClient client;
        ASSERT_NO_FATAL_FAILURE(LogInAs(client, server_->Port(), "reader", "pass-r"));
        ASSERT_EQ(SetAccessMode(client, 1), 0);
        EXPECT_EQ(InRecovery(client), "false");
        EXPECT_EQ(Query(client, "SELECT current_user").First(), role);
        client.Close();
    }
    EXPECT_EQ(server_->Stop(), 0);
    std::string log = server_->LogText();
    const std::string line = "refused a read-only session's settings";
    size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    server_.reset();
    Direct(super, "DROP ROLE " + stranger);
    Direct(super, "DROP ROLE " + role);
}

// When PostgreSQL checks the logins, a read-only session's connection to
// the standby logs in as the same user with the same password.
TEST(StandbyLogins, AReadOnlySessionIsItsOwnLoginOnTheStandbyToo) {
    ASSERT_FALSE(StandbyConninfo().empty()) << "run through tests/pg/with_cluster.sh on start_replicas.sh";
    // The database where PostgreSQL asks for passwords (tests/pg).
    std::string logins = " dbname=vordo_logins";
    std::string super = Env("VORDO_TEST_POSTGRES_SUPERUSER") + logins;
    std::string role = "vordo_standby_reader_" + std::to_string(getpid());
    ASSERT_EQ(Direct(super, "CREATE ROLE " + role + " LOGIN PASSWORD 'reader-Pw-1'"), "");
    ASSERT_TRUE(StandbyCaughtUp());
    {
        VordadProcess server(
            {"--postgres", BothHosts("read-write") + logins, "--postgres-standby", BothHosts("standby") + logins},
            false);
        ASSERT_TRUE(server.Started()) << server.LogText();
        TestClient reader, wrong;
        ASSERT_EQ(reader.StartAs(server.Port(), role, "reader-Pw-1"), 0);
        ASSERT_EQ(SetAccessMode(reader, 1), 0);
        EXPECT_EQ(InRecovery(reader), "true");
        EXPECT_EQ(Query(reader, "SELECT session_user").First(), role);
        ServerRecord refusal;
        EXPECT_EQ(wrong.StartAs(server.Port(), role, "wrong-Pw-2", &refusal), -1);
        EXPECT_EQ(refusal.sqlstate, "28000");
        EXPECT_EQ(server.LogText().find("-Pw-"), std::string::npos) << server.LogText();
    }
    Direct(super, "DROP ROLE " + role);
}

}  // namespace
}  // namespace vtest
