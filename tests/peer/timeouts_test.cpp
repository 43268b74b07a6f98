// The login timeout bounds the connect and the whole login exchange; the
// ReadTimeout key bounds every reply after it and leaves a connection whose
// reply did not come broken. Neither changes a byte on the wire.
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/message_box.h"
#include "query_wire.h"
#include "support/files.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class Timeouts : public DriverTest {
protected:
    SQLRETURN DriverConnect(ScriptedPeer& peer, const std::string& extra = std::string()) {
        std::string dsn = FreshDataSourceName("timeout");
        lastDsn = dsn;
        AddDataSource(dsn, "127.0.0.1", peer.Service());
        std::string in = "DSN=" + dsn + ";UID=scott;PWD=tiger" + extra;
        SQLCHAR out[512];
        SQLSMALLINT outLength = 0;
        return SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, out, sizeof out, &outLength,
                                SQL_DRIVER_NOPROMPT);
    }
    void ExpectOneRecord(const char* state, const char* text) {
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), 1u) << Describe(records);
        EXPECT_EQ(records[0].state, state);
        EXPECT_EQ(records[0].native, 3047);
        EXPECT_EQ(records[0].message, std::string("[QTX][Vorda ODBC Client]") + text);
    }

    std::string lastDsn;
};

// Where a peer that accepted falls silent during the connect, and the
// login timeout: one deadline bounds every step, the last included.
struct SilenceCase {
    const char* what;
    enum { kLoginBlock, kConnectRequest, kOptionAfterTheLogin } silentAt;
    SQLULEN seconds;
};

class LoginSilence : public Timeouts, public testing::WithParamInterface<SilenceCase> {};

TEST_P(LoginSilence, EndsTheConnectWithinTheLoginTimeout) {
    const SilenceCase& c = GetParam();
    ScriptedPeer peer;
    if (c.silentAt == SilenceCase::kLoginBlock)
        peer.OnLogin(Silent());
    if (c.silentAt == SilenceCase::kOptionAfterTheLogin) {
        // Manual commit asked for before the connect goes after its reply.
        peer.Then(Send(ConnectReply()));
        ASSERT_EQ(SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    }
    peer.Then(Silent());
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, c.seconds), SQL_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DriverConnect(peer), SQL_ERROR) << c.what;
    double took = SecondsSince(start);
    printf("login timeout %lu s, silent at %s: the connect returned after %.3f s\n",
           static_cast<unsigned long>(c.seconds), c.what, took);
    EXPECT_GE(took, double(c.seconds) - 0.1) << c.what;
    EXPECT_LT(took, double(c.seconds) + 1.5) << c.what;  // generous for a loaded machine
    ExpectOneRecord("S1T00", "timeout expired: the server did not answer within the login timeout");
    // The socket is gone, not left to the peer.
    EXPECT_TRUE(peer.WaitForClientEnd(1));
    SQLHSTMT none = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocStmt(dbc, &none), SQL_ERROR) << "not connected";
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginSilence,
                         testing::Values(SilenceCase{"the login block", SilenceCase::kLoginBlock, 1},
                                         SilenceCase{"the login block", SilenceCase::kLoginBlock, 2},
                                         SilenceCase{"the login block", SilenceCase::kLoginBlock, 3},
                                         SilenceCase{"the connect request", SilenceCase::kConnectRequest, 1},
                                         SilenceCase{"the option after the login", SilenceCase::kOptionAfterTheLogin,
                                                     1}));

// Each host of a Server list has a login timeout of its own, from the
// moment it is tried: two silent hosts take two.
TEST_F(Timeouts, EachHostOfAListHasItsOwnLoginTimeout) {
    ScriptedPeer first, second;
    first.OnLogin(Silent());
    second.OnLogin(Silent());
    std::string dsn = FreshDataSourceName("silentlist");
    AddDataSource(dsn, "127.0.0.1:" + first.Service() + ",127.0.0.1:" + second.Service(), "1");
    vordo::SetMessageBoxHook([](void*, const char*, const char*) {}, nullptr);
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 1), SQL_SUCCESS);
    std::string in = "DSN=" + dsn + ";UID=scott;PWD=tiger";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    double took = SecondsSince(start);
    vordo::SetMessageBoxHook(nullptr, nullptr);
    printf("login timeout 1 s, a list of two silent hosts: the connect returned after %.3f s\n", took);
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 2 + 1.5);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 2u) << Describe(records);
    for (const DiagRecord& r : records)
        EXPECT_EQ(r.state, "S1T00") << r.message;
    EXPECT_EQ(first.LoginBlock().size(), 80u);
    EXPECT_EQ(second.LoginBlock().size(), 80u) << "the second host got its whole login timeout";
}

// The lookup of a host name is bounded by the same deadline. A name server
// that never answers is made in a user, mount and network namespace of
// our own (unshare -rmn): this program again, with a private resolv.conf
// naming a UDP socket on that namespace's loopback that reads nothing.
TEST_F(Timeouts, ANameWhoseLookupNeverEndsIsBoundedToo) {
    if (getenv("VORDO_SILENT_RESOLVER"))
        GTEST_SKIP() << "inside the namespace";
    if (system("unshare -rmn true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no unprivileged user, mount and network namespaces here";
    vtest::TempDir dir;
    // Without the deadline the resolver would wait 30 s for each name.
    std::string resolv = dir.File("resolv.conf");
    vtest::WriteFile(resolv, "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    char self[4096] = "";
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    std::string command =
        "VORDO_SILENT_RESOLVER=1 unshare -rmn sh -c 'mount --bind \"$0\" /etc/resolv.conf && exec "
        "\"$1\" --gtest_filter=Timeouts.InsideASilentResolver' '" +
        resolv + "' '" + self + "' 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_TRUE(child);
    std::string output;
    char line[512];
    while (fgets(line, sizeof line, child)) {
        output += line;
        if (strstr(line, "returned after"))
            fputs(line, stdout);
    }
    int status = pclose(child);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(Timeouts, InsideASilentResolver) {
    if (!getenv("VORDO_SILENT_RESOLVER"))
        GTEST_SKIP() << "run by ANameWhoseLookupNeverEndsIsBoundedToo";
    // The namespace's loopback, up, and a name server on it that reads nothing.
    int control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq lo = {};
    strcpy(lo.ifr_name, "lo");
    ASSERT_EQ(ioctl(control, SIOCGIFFLAGS, &lo), 0);
    lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
    ASSERT_EQ(ioctl(control, SIOCSIFFLAGS, &lo), 0) << strerror(errno);
    close(control);
    int server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << strerror(errno);
    vordo::SetMessageBoxHook([](void*, const char*, const char*) {}, nullptr);

    struct Case {
        const char* what;
        std::string servers;
        SQLULEN seconds;
        size_t records;
    };
    for (const Case& c :
         {Case{"a silent name", "vordo-silent-1.example", 1, 1}, Case{"a silent name", "vordo-silent-2.example", 2, 1},
          Case{"a silent name", "vordo-silent-3.example", 3, 1},
          Case{"a list of two silent names", "vordo-silent-4.example,vordo-silent-5.example", 1, 2}}) {
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
        std::string dsn = FreshDataSourceName("silentname");
        AddDataSource(dsn, c.servers, "5480");
        ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, c.seconds), SQL_SUCCESS);
        std::string in = "DSN=" + dsn + ";UID=scott;PWD=tiger";
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
                  SQL_ERROR);
        double took = SecondsSince(start);
        printf("login timeout %lu s, %s: the connect returned after %.3f s\n", static_cast<unsigned long>(c.seconds),
               c.what, took);
        double budget = double(c.seconds) * double(c.records);
        EXPECT_GE(took, budget - 0.1) << c.what;
        EXPECT_LT(took, budget + 1.5) << c.what;
        auto records = Records(env, dbc, nullptr);
        ASSERT_EQ(records.size(), c.records) << Describe(records);
        for (const DiagRecord& r : records)
            EXPECT_EQ(r.state, "S1T00") << r.message;
    }
    vordo::SetMessageBoxHook(nullptr, nullptr);
    close(server);
}

TEST_F(Timeouts, AReplyPastTheReadTimeoutBreaksTheConnection) {
    ScriptedPeer peer;
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(DriverConnect(peer, ";ReadTimeout=1"), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    peer.Then(Send(Reply(0, U32(3))));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    peer.Then(Silent());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS), SQL_ERROR);
    EXPECT_LT(SecondsSince(start), 6.0);
    auto records = Records(env, dbc, stmt);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "08S01");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]communication failure: no reply within the read timeout");
    // Broken: the next request fails at once and sends nothing.
    size_t sent = peer.Frames().size();
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(SQLExecDirect(stmt, Sql("SELECT 2"), SQL_NTS), SQL_ERROR);
    EXPECT_LT(SecondsSince(start), 0.5);
    EXPECT_EQ(peer.Frames().size(), sent);
    EXPECT_EQ(Records(env, dbc, stmt).at(0).state, "08S01");
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS_WITH_INFO);
}

// The frames a peer receives with no limits, the default login timeout and
// both limits set are the same bytes.
TEST_F(Timeouts, LimitsChangeNoFrame) {
    struct Setting {
        SQLULEN loginTimeout;
        const char* extra;
    };
    std::vector<std::string> seen;
    for (const Setting& s : {Setting{0, ""}, Setting{15, ""}, Setting{7, ";ReadTimeout=9"}}) {
        // A fresh handle: a handle keeps the data source it first read.
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
        ScriptedPeer peer;
        peer.Then(Send(ConnectReply()));
        peer.Then(Send(Reply(0, U32(3))));
        peer.Then(Send(Reply(0)));
        peer.Then(Send(Reply(0)));
        ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, s.loginTimeout), SQL_SUCCESS);
        ASSERT_EQ(DriverConnect(peer, s.extra), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
        EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
        std::string all = peer.LoginBlock();
        for (const Frame& f : peer.Frames())
            all += f.bytes;
        // The data source names differ (each is fresh) and have one length.
        size_t at = all.find(lastDsn);
        ASSERT_NE(at, std::string::npos);
        all.replace(at, lastDsn.size(), std::string(lastDsn.size(), 'D'));
        seen.push_back(ToHex(all));
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
}

}  // namespace
