// vordad's PostgreSQL role: every client runs with its rights, so vordad
// refuses a superuser unless told otherwise, and the test cluster gives it
// a role that is none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "postgres/pg_fixture.h"
#include "postgres/pg_sessions.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

TEST(PgPrivilege, ASuperuserRoleIsRefusedUnlessAllowed) {
    ASSERT_FALSE(SuperuserConninfo().empty()) << "run through tests/pg/with_cluster.sh";
    struct Case {
        const char* what;
        std::string conninfo;
        bool allow;
        bool starts;
    } cases[] = {
        {"the tests' own role", ClusterConninfo(), false, true},
        {"a superuser", SuperuserConninfo(), false, false},
        {"a superuser, allowed", SuperuserConninfo(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vordad::PostgresBackend backend(vordad::PostgresSettings{c.conninfo, "", 0xffffffffu, c.allow});
        vordad::ServerError error;
        EXPECT_EQ(backend.Initialise(error), c.starts) << error.text;
        if (!c.starts) {
            EXPECT_EQ(error.sqlstate, "08001");
            EXPECT_NE(error.text.find("the PostgreSQL role vordo is a superuser"), std::string::npos) << error.text;
            EXPECT_NE(error.text.find("--allow-superuser"), std::string::npos) << error.text;
        }
    }
}

// A member of the roles that run programs or read and write the server's
// files has that much of a superuser's powers: refused alike.
TEST(PgPrivilege, ARoleWithServerPowersIsRefusedUnlessAllowed) {
    ASSERT_FALSE(SuperuserConninfo().empty()) << "run through tests/pg/with_cluster.sh";
    for (const char* power : vordad::PgServers::kServerPowers) {
        SCOPED_TRACE(power);
        std::string role = std::string("vordo_powers_") + std::to_string(getpid());
        // Through a role of its own, as a grant usually comes.
        ASSERT_EQ(Admin(SuperuserConninfo(), {"CREATE ROLE " + role + "_group NOLOGIN IN ROLE " + power,
                                              "CREATE ROLE " + role + " LOGIN IN ROLE " + role + "_group"}),
                  "");
        for (bool allow : {false, true}) {
            vordad::PostgresBackend backend(
                vordad::PostgresSettings{ClusterConninfo() + " user=" + role, "", 0xffffffffu, allow});
            vordad::ServerError error;
            EXPECT_EQ(backend.Initialise(error), allow) << error.text;
            if (!allow) {
                EXPECT_EQ(error.sqlstate, "08001");
                EXPECT_NE(error.text.find("the PostgreSQL role " + role + " is a member of"), std::string::npos)
                    << error.text;
            }
        }
        Admin(SuperuserConninfo(), {"DROP ROLE " + role, "DROP ROLE " + role + "_group"});
    }
}

// The whole server: it does not start on a superuser, and says why.
TEST(PgPrivilege, VordadOnASuperuserDoesNotStart) {
    ASSERT_FALSE(SuperuserConninfo().empty()) << "run through tests/pg/with_cluster.sh";
    VordadProcess refused({"--postgres", SuperuserConninfo(), "--vordad-logins"}, false);
    EXPECT_FALSE(refused.Started());
    EXPECT_NE(refused.LogText().find("is a superuser"), std::string::npos) << refused.LogText();
    VordadProcess allowed({"--postgres", SuperuserConninfo(), "--vordad-logins", "--allow-superuser"}, false);
    EXPECT_TRUE(allowed.Started()) << allowed.LogText();
}

// What a client of vordad on the tests' role cannot do, as a superuser's
// client could: run a program or read a server file.
TEST_F(PgBackendTest, TheTestsRoleRunsNoProgramAndReadsNoServerFile) {
    for (const char* sql : {"COPY (SELECT 1) TO PROGRAM 'true'", "SELECT pg_read_file('/etc/passwd')"}) {
        vordad::ServerError error;
        auto s = db_->Prepare(sql, error);
        bool ran = s && s->Execute({}, error);
        EXPECT_FALSE(ran) << sql;
        bool refused = error.text.find("permission denied") != std::string::npos ||
                       error.text.find("must be superuser") != std::string::npos;
        EXPECT_TRUE(refused) << sql << ": " << error.text;
    }
}

}  // namespace
}  // namespace vtest
