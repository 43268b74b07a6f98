// A Server list against scripted peers: the hosts are tried in order (or
// shuffled), each within a login timeout of its own, until one completes
// the login; every failed attempt leaves its record, naming its host; a
// login the server refuses is not tried elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver_fixture.h"
#include "platform/message_box.h"
#include "query_wire.h"
#include "base/trace.h"
#include "support/files.h"

using namespace vpeer;

namespace {

SQLCHAR* Sql(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

const std::string kClient = "[QTX][Vorda ODBC Client]";

// The boxes a failed attempt shows are kept from the log.
struct QuietBoxes {
    QuietBoxes() {
        vordo::SetMessageBoxHook([](void*, const char*, const char*) {}, nullptr);
    }
    ~QuietBoxes() { vordo::SetMessageBoxHook(nullptr, nullptr); }
};

// What one host of a list does with the connect.
enum class Host {
    kClosed,        // nothing listens: the TCP connect is refused
    kBusy,          // answers the login block "server busy"
    kHangsUp,       // accepts the login block, then closes
    kSlow,          // accepts and never answers the login block
    kRefusesLogin,  // answers the connect request with 28000
    kServes,        // completes the login
};

// A host of the list and the peer behind it (none for kClosed).
struct ListHost {
    Host kind;
    std::unique_ptr<ScriptedPeer> peer;
    std::string port;

    explicit ListHost(Host k) : kind(k) {
        if (k == Host::kClosed) {
            port = std::to_string(vtest::FreeLoopbackPort());
            return;
        }
        peer = std::make_unique<ScriptedPeer>(k == Host::kBusy ? 2 : 0);
        port = peer->Service();
        switch (k) {
        case Host::kHangsUp: peer->OnLogin(Close()); break;
        case Host::kSlow: peer->OnLogin(Silent()); break;
        case Host::kRefusesLogin:
            peer->Then(Send(Reply(-1, Text("") + std::string(26, '\0'))));
            peer->Then(Send(ErrorReply("28000", 17, "login refused", "session.cpp", 12)));
            break;
        case Host::kServes: peer->Then(Send(ConnectReply())); break;
        default: break;
        }
    }
    std::string Entry() const { return "127.0.0.1:" + port; }
    int Connections() const { return peer ? peer->Connections() : 0; }
};

// The record a failed attempt leaves, before its host is named.
std::string Reason(Host kind) {
    switch (kind) {
    case Host::kClosed: return "08001|connection failure";
    case Host::kBusy: return "08S01|Unable to connect.\nProtocol failure #2 detected.";
    case Host::kHangsUp: return "08S01|communication failure";
    case Host::kSlow: return "S1T00|timeout expired: the server did not answer within the login timeout";
    default: return "?";
    }
}

class ServerList : public DriverTest {
protected:
    // Connects through a fresh data source whose Server key is list.
    SQLRETURN ConnectTo(const std::string& list, const std::string& extra = std::string()) {
        std::string dsn = FreshDataSourceName("list");
        AddDataSource(dsn, list, "vordodbc", extra);
        return SQLConnect(dbc, Sql(dsn.c_str()), SQL_NTS, Sql("scott"), SQL_NTS, Sql("tiger"), SQL_NTS);
    }
    std::string Join(const std::vector<std::unique_ptr<ListHost>>& hosts) {
        std::string list;
        for (const auto& h : hosts)
            list += (list.empty() ? "" : ",") + h->Entry();
        return list;
    }
    // Each record as "state|message" without the driver's prefix.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const DiagRecord& r : Records(env, dbc, nullptr)) {
            std::string m = r.message.rfind(kClient, 0) == 0 ? r.message.substr(kClient.size()) : r.message;
            out.push_back(r.state + "|" + m);
        }
        return out;
    }
    std::string ServerName() {
        SQLCHAR name[600] = "";
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQLGetInfo(dbc, SQL_SERVER_NAME, name, sizeof name, &length), SQL_SUCCESS);
        return reinterpret_cast<char*>(name);
    }
    // A handle keeps the Server key it first read: each case takes a new one.
    void FreshHandle() {
        ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    }
    void Disconnect(ScriptedPeer& peer) {
        peer.Then(Send(Reply(0)));
        EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    }

    QuietBoxes quiet;
};

struct OrderCase {
    const char* what;
    std::vector<Host> hosts;
};

class Attempts : public ServerList, public testing::WithParamInterface<OrderCase> {};

// Every host before the first that serves is tried once, in the order of
// the list; its failure is a warning naming it when a later host serves,
// an error when none does; no host after it is tried.
TEST_P(Attempts, InTheOrderOfTheListUntilOneServes) {
    std::vector<std::unique_ptr<ListHost>> hosts;
    for (Host h : GetParam().hosts)
        hosts.push_back(std::make_unique<ListHost>(h));
    ASSERT_EQ(SQLSetConnectOption(dbc, SQL_LOGIN_TIMEOUT, 1), SQL_SUCCESS);
    SQLRETURN rc = ConnectTo(Join(hosts));

    int served = -1;
    for (size_t i = 0; i < hosts.size() && served < 0; ++i)
        if (hosts[i]->kind == Host::kServes)
            served = static_cast<int>(i);
    std::vector<std::string> expected;
    for (size_t i = 0; i < hosts.size() && static_cast<int>(i) != served; ++i) {
        std::string reason = Reason(hosts[i]->kind);
        std::string state = served >= 0 ? "01000" : reason.substr(0, 5);
        expected.push_back(state + reason.substr(5) + " (server " + hosts[i]->Entry() + ")");
    }
    EXPECT_EQ(rc, served < 0 ? SQL_ERROR : served == 0 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO) << GetParam().what;
    EXPECT_EQ(Texts(), expected) << GetParam().what;
    for (size_t i = 0; i < hosts.size(); ++i) {
        bool tried = served < 0 || static_cast<int>(i) <= served;
        if (hosts[i]->peer) {
            EXPECT_EQ(hosts[i]->Connections(), tried ? 1 : 0) << GetParam().what << ", host " << i;
        }
        // A slow host got the whole login block: its own timeout, not
        // what an earlier one left, bounded its attempt.
        if (hosts[i]->kind == Host::kSlow) {
            EXPECT_EQ(hosts[i]->peer->LoginBlock().size(), 80u) << GetParam().what << ", host " << i;
        }
    }
    if (served >= 0) {
        EXPECT_EQ(ServerName(), hosts[served]->Entry()) << GetParam().what;
        Disconnect(*hosts[served]->peer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Attempts,
    testing::Values(OrderCase{"the first serves", {Host::kServes, Host::kServes}},
                    OrderCase{"unreachable, busy, hung up, then one serves",
                              {Host::kClosed, Host::kBusy, Host::kHangsUp, Host::kServes, Host::kServes}},
                    OrderCase{"two slow hosts, then one serves", {Host::kSlow, Host::kSlow, Host::kServes}},
                    OrderCase{"none serves", {Host::kHangsUp, Host::kClosed, Host::kSlow, Host::kBusy}}));

// A refused login is the server's answer: the next host is not tried with
// the same password, and the records are the server's (after those of the
// hosts that could not be reached).
TEST_F(ServerList, ARefusedLoginIsNotTriedElsewhere) {
    ListHost closed(Host::kClosed), refuses(Host::kRefusesLogin), serves(Host::kServes);
    EXPECT_EQ(ConnectTo(closed.Entry() + "," + refuses.Entry() + "," + serves.Entry()), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 2u) << Describe(records);
    EXPECT_EQ(records[0].state, "08001");
    EXPECT_EQ(records[0].message, kClient + "connection failure (server " + closed.Entry() + ")");
    EXPECT_EQ(records[1].state, "28000");
    EXPECT_EQ(records[1].message, "[QTX][Vorda ODBC Server]login refused");
    EXPECT_EQ(serves.Connections(), 0);
    EXPECT_TRUE(refuses.peer->WaitForClientEnd(1));
}

// With one host the records are those of a single server: no host named,
// whether the host carries its own port or takes the Service key.
TEST_F(ServerList, OneHostLeavesTheRecordsOfASingleServer) {
    ListHost closed(Host::kClosed);
    EXPECT_EQ(ConnectTo(closed.Entry()), SQL_ERROR);
    EXPECT_EQ(Texts(), std::vector<std::string>{"08001|connection failure"});
    ListHost busy(Host::kBusy);
    FreshHandle();
    std::string dsn = FreshDataSourceName("one");
    AddDataSource(dsn, "127.0.0.1", busy.port);
    EXPECT_EQ(SQLConnect(dbc, Sql(dsn.c_str()), SQL_NTS, Sql("scott"), SQL_NTS, Sql("tiger"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(Texts(), std::vector<std::string>{"08S01|Unable to connect.\nProtocol failure #2 detected."});
}

// A list that cannot be read, or an order that is neither, is refused with
// its record before any host is tried.
TEST_F(ServerList, ABadListOrOrderIsRefusedWithNothingSent) {
    ListHost serves(Host::kServes);
    const struct {
        std::string list;
        const char* extra;
        const char* text;
    } cases[] = {
        {serves.Entry() + ",", "", "the Server list has an entry without a host"},
        {serves.Entry() + ",127.0.0.1:", "",
         "the Server list has an entry whose port or service is empty or longer "
         "than 31 characters"},
        {serves.Entry() + "," + std::string(600, 'h'), "", "the Server list is longer than 512 characters"},
        {serves.Entry(), "ServerOrder = Sideways\n", "ServerOrder must be InOrder or Random"},
        {serves.Entry(), "ServerOrder = InOrderly\n", "ServerOrder must be InOrder or Random"},
    };
    for (const auto& c : cases) {
        FreshHandle();
        EXPECT_EQ(ConnectTo(c.list, c.extra), SQL_ERROR) << c.text;
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string("08001|") + c.text});
    }
    EXPECT_EQ(serves.Connections(), 0);
}

// Shuffled, three hosts come in every one of their six orders; in order,
// always as written. Unreachable hosts fail at once, and the records tell
// the order they were tried in.
TEST_F(ServerList, RandomOrderTriesEveryPermutation) {
    std::vector<std::unique_ptr<ListHost>> hosts;
    for (int i = 0; i < 3; ++i)
        hosts.push_back(std::make_unique<ListHost>(Host::kClosed));
    std::map<std::string, int> index;
    for (int i = 0; i < 3; ++i)
        index[hosts[i]->Entry()] = i;
    auto tried = [&](const std::string& extra) {
        FreshHandle();
        EXPECT_EQ(ConnectTo(Join(hosts), extra), SQL_ERROR);
        std::string order;
        for (const DiagRecord& r : Records(env, dbc, nullptr)) {
            size_t at = r.message.find("(server ");
            std::string entry = at == std::string::npos ? "" : r.message.substr(at + 8, r.message.size() - at - 9);
            order += index.count(entry) ? char('0' + index[entry]) : '?';
        }
        return order;
    };
    std::map<std::string, int> seen;
    for (int t = 0; t < 120; ++t)
        ++seen[tried("ServerOrder = Random\n")];
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        std::string sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, "012") << order;
    }
    for (const char* extra : {"", "ServerOrder = InOrder\n", "ServerOrder = inorder\n"})
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(tried(extra), "012") << extra;
}

// The connection string given back keeps the list as written and the order.
TEST_F(ServerList, TheCompletedStringKeepsTheListAndTheOrder) {
    ListHost closed(Host::kClosed), serves(Host::kServes);
    std::string list = closed.Entry() + ", " + serves.Entry();
    std::string in = "DSN=" + FreshDataSourceName("string") + ";Server={" + list + "};ServerOrder=InOrder;UID=scott";
    AddDataSource(in.substr(4, in.find(';') - 4), "", "");
    SQLCHAR out[1024] = "";
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, out, sizeof out, &length, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS_WITH_INFO)
        << Describe(Records(env, dbc, nullptr));
    std::string given = reinterpret_cast<char*>(out);
    EXPECT_NE(given.find(";Server=" + list + ";Service=vordodbc;UID=scott"), std::string::npos) << given;
    EXPECT_EQ(ServerName(), serves.Entry());
    Disconnect(*serves.peer);

    ListHost again(Host::kServes);
    in = "DSN=" + FreshDataSourceName("string") + ";Server=" + again.Entry() + ";ServerOrder=Random;UID=scott";
    AddDataSource(in.substr(4, in.find(';') - 4), "", "");
    FreshHandle();
    EXPECT_EQ(SQLDriverConnect(dbc, nullptr, Sql(in.c_str()), SQL_NTS, out, sizeof out, &length, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS)
        << Describe(Records(env, dbc, nullptr));
    given = reinterpret_cast<char*>(out);
    EXPECT_NE(given.find(";Service=vordodbc;ServerOrder=Random;UID=scott"), std::string::npos) << given;
    Disconnect(*again.peer);
}

// A connection whose server went away stays broken; the next connect on
// the handle tries the list again from its first host.
TEST_F(ServerList, AfterABreakTheNextConnectStartsOverFromTheFirstHost) {
    ListHost first(Host::kServes), second(Host::kServes);
    std::string list = first.Entry() + "," + second.Entry();
    ASSERT_EQ(ConnectTo(list), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    EXPECT_EQ(ServerName(), first.Entry());
    first.peer->Then(Reset());
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocStmt(dbc, &stmt), SQL_ERROR);
    EXPECT_EQ(Records(env, dbc, nullptr).at(0).state, "08S01");
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(second.Connections(), 0) << "a broken connection is not moved";

    // The first host now hangs up: the second is reached.
    first.peer->OnLogin(Close());
    ASSERT_EQ(ConnectTo(list), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(ServerName(), second.Entry());
    EXPECT_EQ(first.Connections(), 2);
    Disconnect(*second.peer);

    // And once it serves again, a new connect reaches it first.
    first.peer->OnLogin(Send(U16(0)));
    first.peer->Then(Send(ConnectReply()));
    ASSERT_EQ(ConnectTo(list), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    EXPECT_EQ(ServerName(), first.Entry());
    Disconnect(*first.peer);
    EXPECT_EQ(second.Connections(), 1);
}

// The trace names each host tried and the one reached, never the list.
TEST_F(ServerList, TheTraceNamesTheHostReached) {
    vtest::TempDir dir;
    std::string log = dir.File("trace.log");
    ListHost closed(Host::kClosed), serves(Host::kServes);
    vordo::TraceSetMode("N2P1", fopen(log.c_str(), "a"));
    SQLRETURN rc = ConnectTo(closed.Entry() + "," + serves.Entry());
    vordo::TraceSetMode("", nullptr);
    EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
    std::string text = vtest::ReadFile(log);
    for (const std::string& line :
         {"server 1 of 2: " + closed.Entry(), "server 2 of 2: " + serves.Entry(),
          "server=\"127.0.0.1\", service=\"" + serves.port + "\"", std::string("Connected to 127.0.0.1 on port "),
          "server list: logged in to " + serves.Entry()})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find(closed.Entry() + "," + serves.Entry()), std::string::npos) << "the list is no host:\n" << text;
    Disconnect(*serves.peer);
}

// The cancel request goes on a second connection to the host reached, not
// to the first of the list.
TEST_F(ServerList, TheCancelConnectionGoesToTheHostReached) {
    const std::string key = "00112233445566778899aabbccddeeff";
    ListHost closed(Host::kClosed);
    ScriptedPeer peer;
    peer.ServeConnectionsAtOnce();
    peer.Then(Send(ConnectReply("vordad 1.0\nvordo-extensions: cancel/1\nvordo-cancel-key: " + key)));
    std::string list = closed.Entry() + ",127.0.0.1:" + peer.Service();
    ASSERT_EQ(ConnectTo(list), SQL_SUCCESS_WITH_INFO) << Describe(Records(env, dbc, nullptr));
    peer.Then(Send(Reply(0, U32(3))));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);

    std::mutex mutex;
    std::condition_variable changed;
    bool canceled = false;
    peer.OnRequest([&](const Frame& f) {
        std::unique_lock<std::mutex> lock(mutex);
        switch (f.code) {
        case 10:
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return canceled; });
            return Send(DescriptionReply(-1, {}));
        case 52:
            canceled = true;
            changed.notify_all();
            return Send(Reply(0));
        case 9: return Send(ErrorReply("S1008", 0, "the statement was canceled"));
        default: return Close();
        }
    });
    SQLRETURN executed = SQL_SUCCESS;
    std::thread running([&] { executed = SQLExecDirect(stmt, Sql("SELECT 1"), SQL_NTS); });
    ASSERT_TRUE(peer.WaitForFrames(3));
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    running.join();
    EXPECT_EQ(executed, SQL_ERROR);
    EXPECT_TRUE(canceled);
    EXPECT_EQ(peer.Connections(), 2);
}

}  // namespace
