// The login timeout bounds the connect and the whole login exchange; the
// ReadTimeout key bounds every reply after it and leaves a connection whose
// reply did not come broken. Neither changes a byte on the wire.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "query_wire.h"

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

// Where a peer that accepted falls silent during the login exchange.
struct SilenceCase {
    const char* what;
    bool answersTheLoginBlock;
};

class LoginSilence : public Timeouts, public testing::WithParamInterface<SilenceCase> {};

TEST_P(LoginSilence, EndsTheConnectWithinTheLoginTimeout) {
    ScriptedPeer peer;
    if (!GetParam().answersTheLoginBlock)
        peer.OnLogin(Silent());
    peer.Then(Silent());
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 1), SQL_SUCCESS);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DriverConnect(peer), SQL_ERROR) << GetParam().what;
    double took = SecondsSince(start);
    EXPECT_GE(took, 0.9) << GetParam().what;
    EXPECT_LT(took, 6.0) << GetParam().what;  // generous: 1 s and a margin
    ExpectOneRecord("S1T00", "timeout expired: the server did not answer within the login timeout");
    // The socket is gone, not left to the peer.
    EXPECT_TRUE(peer.WaitForClientEnd(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginSilence,
                         testing::Values(SilenceCase{"no answer to the login block", false},
                                         SilenceCase{"no reply to the connect request", true}));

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
