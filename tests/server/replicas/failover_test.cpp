// Two vordad on a primary and its standby when the primary stops and the
// standby is promoted: each open session on the old primary ends with a
// record that says to reconnect, nothing of an open transaction is
// replayed, and new sessions through the same vordad write on the new
// primary. The cluster does not survive: this test has one of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "replicas/replicas.h"
#include "support/vordad_process.h"

namespace vtest {
namespace {

int Control(const std::string& node, const std::string& action) {
    std::string command = std::string(VORDO_SOURCE_DIR) + "/tests/pg/replica_ctl.sh '" + Env("VORDO_TEST_PG_STATE") +
                          "' " + node + " " + action;
    return system(command.c_str());
}

std::string Count(TestClient& client, const std::string& where) {
    return Query(client, "SELECT CAST(count(*) AS TEXT) FROM failover_rows WHERE " + where).First();
}

TEST(Failover, OpenSessionsEndAndNewOnesWriteOnThePromotedStandby) {
    ASSERT_FALSE(Env("VORDO_TEST_PG_STATE").empty()) << "run through tests/pg/with_cluster.sh on start_replicas.sh";
    ASSERT_EQ(Direct(PrimaryConninfo(), "CREATE TABLE failover_rows (v text)"), "");
    ASSERT_TRUE(StandbyCaughtUp());
    std::vector<std::string> args{"--postgres", BothHosts("read-write"), "--postgres-standby", BothHosts("standby"),
                                  "--vordad-logins"};
    VordadProcess first(args, false), second(args, false);
    ASSERT_TRUE(first.Started()) << first.LogText();
    ASSERT_TRUE(second.Started()) << second.LogText();

    TestClient writer, inTransaction, reader, other;
    for (TestClient* c : {&writer, &inTransaction, &reader})
        ASSERT_TRUE(c->Start(first.Port()));
    ASSERT_TRUE(other.Start(second.Port()));
    ASSERT_EQ(Query(writer, "INSERT INTO failover_rows VALUES ('committed')").returnCode, 0);
    ASSERT_EQ(Query(other, "INSERT INTO failover_rows VALUES ('committed')").returnCode, 0);
    ASSERT_EQ(SetAutocommit(inTransaction, 0), 0);
    ASSERT_EQ(Query(inTransaction, "INSERT INTO failover_rows VALUES ('open')").returnCode, 0);
    ASSERT_EQ(SetAccessMode(reader, 1), 0);
    ASSERT_EQ(InRecovery(reader), "true");

    ASSERT_EQ(Control("primary", "stop"), 0);
    ASSERT_EQ(Control("standby", "promote"), 0);

    // The sessions on the old primary end, each once its client has read
    // why; the reader's standby is the primary now, and it reads on.
    for (TestClient* c : {&writer, &inTransaction, &other}) {
        Outcome o = Query(*c, "SELECT v FROM failover_rows");
        EXPECT_EQ(o.returnCode, -1);
        EXPECT_EQ(o.sqlstate, "08S01");
        EXPECT_NE(o.text.find("the PostgreSQL server of this session stopped or failed over; reconnect"),
                  std::string::npos)
            << o.text;
        EXPECT_TRUE(c->ReadUntilClosed());
    }
    EXPECT_EQ(InRecovery(reader), "false");
    EXPECT_EQ(Count(reader, "v = 'committed'"), "2");

    // New sessions through the same two vordad find the new primary.
    for (VordadProcess* server : {&first, &second}) {
        TestClient again;
        ASSERT_TRUE(again.Start(server->Port())) << server->LogText();
        EXPECT_EQ(InRecovery(again), "false");
        EXPECT_EQ(Query(again, "INSERT INTO failover_rows VALUES ('after')").returnCode, 0);
        EXPECT_EQ(Count(again, "v = 'open'"), "0");  // nothing is replayed
        // No standby is left: read-only sessions use the new primary.
        TestClient readOnly;
        ASSERT_TRUE(readOnly.Start(server->Port()));
        ASSERT_EQ(SetAccessMode(readOnly, 1), 0);
        EXPECT_EQ(InRecovery(readOnly), "false");
        EXPECT_EQ(Count(readOnly, "v = 'after'"), server == &first ? "1" : "2");
    }
    EXPECT_TRUE(first.WaitForLog("no PostgreSQL standby of"));
    EXPECT_TRUE(first.WaitForLog("stopped or failed over; reconnect"));
    reader.Close();
    EXPECT_EQ(first.Stop(), 0) << first.LogText();
    EXPECT_EQ(second.Stop(), 0) << second.LogText();
}

}  // namespace
}  // namespace vtest
