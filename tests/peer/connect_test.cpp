// Connecting and disconnecting against the scripted peer.
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/message_box.h"
#include "support/files.h"

using namespace vpeer;

namespace {

// Collects the driver's message boxes through its hook so that tests can read caption and text.
// The hook holds the address of this object, so a Boxes must be created before the call that may
// show a box and must outlive it; the destructor takes the hook out again.
struct Boxes {
    std::vector<std::pair<std::string, std::string>> shown;
    Boxes() { vordo::SetMessageBoxHook(&Boxes::Capture, this); }
    ~Boxes() { vordo::SetMessageBoxHook(nullptr, nullptr); }
    // Static because the hook is a plain function pointer; the object comes back through self. The
    // pair stores the texts as std::string, so they stay valid after the driver's buffers are
    // gone.
    static void Capture(void* self, const char* caption, const char* text) {
        static_cast<Boxes*>(self)->shown.emplace_back(caption, text);
    }
};

// Builds on DriverTest, not on ConnectedDriverTest: dbc is allocated but not connected, and each
// test scripts its own peer.
class Connect : public DriverTest {};

TEST_F(Connect, LoginBlockThenConnectRequestWithTheLoginTexts) {
    ScriptedPeer peer;
    // Replies are queued before the driver connects, because SQLConnect blocks until the peer has
    // answered.
    peer.Then(Send(ConnectReply("Vorda 3.1")));
    ASSERT_EQ(ConnectToPeer(peer, "scott", "tiger  "), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));

    std::string login = peer.LoginBlock();
    // The login block has a fixed size and comes ahead of the framed requests: 18 bytes of text,
    // then 62 zero bytes, 80 in all. The peer keeps it apart from its frames, so Frames()[0] is
    // already the connect request.
    ASSERT_EQ(login.size(), 80u);
    EXPECT_EQ(login.substr(0, 18), std::string("L\x07 WIN32 iso8859-1"));
    EXPECT_EQ(login.substr(18), std::string(62, '\0'));

    ASSERT_TRUE(peer.WaitForFrames(1));
    Frame connect = peer.Frames()[0];
    EXPECT_EQ(connect.code, 5);
    // The data source name is the one of the connect; trailing blanks go.
    std::string dsn = "peer" + std::to_string(1);
    std::string elements = connect.Elements();
    // Only the tail is compared, which leaves out whatever precedes the login texts. Each text is
    // a 16-bit length plus 5 characters, so the two take the last 14 bytes. With its blanks kept,
    // the password would be 9 bytes long and the comparison would fail.
    EXPECT_EQ(elements.substr(elements.size() - (2 + 5) - (2 + 5)), Text("scott") + Text("tiger"));

    SQLCHAR version[64] = "";
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQLGetInfo(dbc, SQL_DBMS_VER, version, sizeof version, &length), SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(version), "Vorda 3.1");

    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    ASSERT_TRUE(peer.WaitForFrames(2));
    EXPECT_EQ(peer.Frames()[1].bytes, FromHex("00 00 00 00 08 00"));
    // Starts at the value that fails the check, so the test passes only if the peer really reports
    // an orderly close.
    bool reset = true;
    ASSERT_TRUE(peer.WaitForClientEnd(1, &reset));
    EXPECT_FALSE(reset) << "a disconnect closes the socket in order";
}

TEST_F(Connect, RefusedLoginShowsTheProtocolFailureAndClosesTheConnection) {
    Boxes boxes;
    // The peer answers the login block with 7, and that number must turn up in the message.
    ScriptedPeer peer(7);
    EXPECT_EQ(ConnectToPeer(peer), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "08S01");
    EXPECT_EQ(records[0].native, 3047);
    // The same text goes to two places: the error record puts the driver's prefix in front of it,
    // while the message box shows it bare under its own caption.
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]Unable to connect.\nProtocol failure #7 detected.");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "VORDODBC: Connect");
    EXPECT_EQ(boxes.shown[0].second, "Unable to connect.\nProtocol failure #7 detected.");
    EXPECT_TRUE(peer.WaitForClientEnd(1));
    EXPECT_EQ(peer.Frames().size(), 0u) << "no connect request after a refusal";
}

TEST_F(Connect, ServerErrorOnTheConnectRequestIsReportedAndTheSocketClosed) {
    ScriptedPeer peer;
    // Even a failed connect reply carries a body, here an empty text and 26 zero bytes. The state,
    // native code and message come from the second reply, which answers the driver's error
    // request.
    peer.Then(Send(Reply(-1, Text("") + std::string(26, '\0'))));
    peer.Then(Send(ErrorReply("28000", 17, "login refused", "session.cpp", 12)));
    EXPECT_EQ(ConnectToPeer(peer), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u) << Describe(records);
    EXPECT_EQ(records[0].state, "28000");
    EXPECT_EQ(records[0].native, 17);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Server]login refused");
    ASSERT_TRUE(peer.WaitForFrames(2));
    // Length 4, code 9, then a 32-bit statement id. It is 0 because the failure belongs to the
    // connection and no statement exists yet.
    EXPECT_EQ(peer.Frames()[1].bytes, FromHex("04 00 00 00 09 00 00 00 00 00")) << "error request, statement id 0";
    EXPECT_TRUE(peer.WaitForClientEnd(1));
}

TEST_F(Connect, ConnectingAnOpenConnectionIsRefusedAndLeavesItOpen) {
    ScriptedPeer peer;
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS);
    // No reply is queued for this attempt: the driver has to refuse it by itself, before it
    // reaches the network.
    EXPECT_EQ(ConnectToPeer(peer), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "08002");
    EXPECT_EQ(peer.Connections(), 1) << "no second TCP connection";
    // Queued only now, for the disconnect that shows the first connection is still in use.
    peer.Then(Send(Reply(0)));
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS) << "the first connection still works";
}

TEST_F(Connect, ReconnectAfterDisconnectOnTheSameHandle) {
    ScriptedPeer peer;
    // One script serves both connections in order: connect, disconnect, connect again.
    peer.Then(Send(ConnectReply()));
    peer.Then(Send(Reply(0)));
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS) << Describe(Records(env, dbc, nullptr));
    // Waits for the end of the first connection; the second is still open at this point.
    EXPECT_TRUE(peer.WaitForClientEnd(1));
    EXPECT_EQ(peer.Connections(), 2);
}

TEST_F(Connect, FreeingAnOpenConnectionResetsIt) {
    ScriptedPeer peer;
    peer.Then(Send(ConnectReply()));
    ASSERT_EQ(ConnectToPeer(peer), SQL_SUCCESS);
    // No disconnect comes first, so the socket is dropped abruptly. The peer sees a reset, and the
    // only frame it ever received is the connect request.
    EXPECT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
    bool reset = false;
    ASSERT_TRUE(peer.WaitForClientEnd(1, &reset));
    EXPECT_TRUE(reset);
    EXPECT_EQ(peer.Frames().size(), 1u) << "no disconnect request";
}

TEST_F(Connect, MissingDataSourceName) {
    EXPECT_EQ(SQLConnect(dbc, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "08001");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]missing data source name");
}

TEST_F(Connect, NothingListeningGivesConnectionFailureWithTheTransportBox) {
    Boxes boxes;
    std::string dsn = FreshDataSourceName("closed");
    // The port is a free one on the loopback address, so the connect is refused at once instead of
    // running into a timeout.
    AddDataSource(dsn, "127.0.0.1", std::to_string(vtest::FreeLoopbackPort()));
    EXPECT_EQ(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "08001");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]connection failure");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "VORDODBC");
    // The port differs from run to run, so the text is matched only up to "Service ". 10061 is the
    // Winsock code for a refused connection; that detail appears in the box, while the error
    // record says just "connection failure".
    EXPECT_NE(boxes.shown[0].second.find("Unable to connect to host.\nHost 127.0.0.1, Service "), std::string::npos);
    EXPECT_NE(boxes.shown[0].second.find("[10061] Connection refused"), std::string::npos) << boxes.shown[0].second;
}

TEST_F(Connect, MissingServerKeyTriesTheHostUnknown) {
    Boxes boxes;
    std::string dsn = FreshDataSourceName("noserver");
    // With no server given, the driver falls back to the literal host name "unknown". The expected
    // text needs that name to stay unresolvable on the machine running the test.
    AddDataSource(dsn, "", "5480");
    EXPECT_EQ(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]connection failure");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].second, "Unable to resolve host name:\nHost unknown not found in your HOSTS file.");
}

TEST_F(Connect, DisconnectWithoutConnectionIsACommunicationFailure) {
    // Nothing was ever connected, so no peer is needed: the call fails locally with the same
    // state, 08S01, as a broken connection.
    EXPECT_EQ(SQLDisconnect(dbc), SQL_ERROR);
    auto records = Records(env, dbc, nullptr);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, "08S01");
    EXPECT_EQ(records[0].message, "[QTX][Vorda ODBC Client]communication failure");
}

}  // namespace
