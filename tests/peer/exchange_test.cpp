/*
 * Sends single requests to a scripted peer on the local host and checks how each reply, or the
 * lack of one, ends up as a return code and as records on a handle. A test queues the peer's
 * actions first. Exchange then sends the request, decodes the reply and sets a status, and
 * MapOutcome turns code and status into records on the connection or statement it is given. A
 * non-zero code from the server costs a second round trip to fetch the server's record; a local
 * failure gets a fixed record and sends nothing more. The last test stands apart and covers the
 * setting that limits the length of a reply.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "connect/connection.h"
#include "base/memory.h"
#include "core/reply_limit.h"
#include "exchange/exchange.h"
#include "peer/peer_fixture.h"
#include "peer/scripted_peer.h"
#include "wire/messages.h"
#include "exchange/outcome.h"
#include "statements/statement.h"

using namespace vordo;
using vpeer::FromHex;
using vpeer::ScriptedPeer;
using vpeer::ToHex;

namespace {

// A Connection whose transport reached the peer (no login: the exchange
// starts at once), and a statement with server id 7 on it.
class Exchange : public vpeer::PeerTest {
protected:
    void SetUp() override {
        vpeer::PeerTest::SetUp();
        peer.WithoutLogin();
        connection = new Connection;
        // The peer is told to expect no login before this connects, so the first frame it records
        // is the request under test.
        ASSERT_TRUE(connection->transport.InitiateConnection("127.0.0.1", peer.Service().c_str()));
        statement = new Statement;
        statement->connection = connection;
        // This id shows up as 07 00 00 00 in the frames the tests compare.
        statement->serverId = 7;
    }
    void TearDown() override {
        // The statement points to the connection, so it goes first.
        delete statement;
        delete connection;
        vpeer::PeerTest::TearDown();
    }

    // The one record queued on a handle, or null.
    static ErrorData* OnlyRecord(HandleObject& h) { return h.errors.Count() == 1 ? h.errors.Head() : nullptr; }

    ScriptedPeer peer;
    Connection* connection = nullptr;
    Statement* statement = nullptr;
};

TEST_F(Exchange, AllocateStatementRoundTrip) {
    // A reply starts with a four-byte length, lowest byte first, that includes the two-byte return
    // code: 6 is the code 0 plus the four-byte statement id 7.
    peer.Then(vpeer::Send(FromHex("06 00 00 00 00 00 07 00 00 00")));
    AllocStmtRequest request;
    int status = -1;
    EXPECT_EQ(vordo::Exchange(request, status, connection->transport), 0);
    EXPECT_EQ(status, STATUS_SERVER);
    EXPECT_EQ(request.statementId()->value, 7u);
    EXPECT_EQ(MapOutcome(*connection, request, 0, status), 0);
    EXPECT_EQ(connection->errors.Count(), 0u);
    ASSERT_TRUE(peer.WaitForFrames(1));
    // The length of a request, unlike that of a reply, leaves out the two-byte code. This request
    // has no elements, so its length is 0.
    EXPECT_EQ(ToHex(peer.Frames()[0].bytes), "00 00 00 00 00 00");
}

// Non-zero server codes bring one server record through the error request,
// which carries the statement's id; the server's code is returned.
struct ServerCodeCase {
    int16_t code;
    const char* state;
};

class ServerCodes : public Exchange, public testing::WithParamInterface<ServerCodeCase> {};

TEST_P(ServerCodes, FetchTheServerRecordForTheStatement) {
    peer.Then(vpeer::Send(vpeer::Reply(GetParam().code, FromHex("00 00"))));
    // Answers the error request, the second frame. Its fields must arrive unchanged in the record.
    peer.Then(vpeer::Send(vpeer::ErrorReply(GetParam().state, -1000, "no more rows", "fetch.c", 12)));
    FetchRequest request;
    request.statementId()->value = statement->serverId;
    int status = -1;
    int32_t rc = vordo::Exchange(request, status, connection->transport);
    EXPECT_EQ(rc, GetParam().code);
    EXPECT_EQ(MapOutcome(*statement, request, rc, status), GetParam().code);
    ASSERT_TRUE(peer.WaitForFrames(2));
    // Length 4, request code 9, then statement id 7. The id comes from the handle passed to
    // MapOutcome.
    EXPECT_EQ(ToHex(peer.Frames()[1].bytes), "04 00 00 00 09 00 07 00 00 00");
    ErrorData* record = OnlyRecord(*statement);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, SOURCE_SERVER);
    EXPECT_EQ(record->codes, -1000);
    EXPECT_STREQ(record->state.Text(), GetParam().state);
    EXPECT_STREQ(record->text.Text(), "no more rows");
    EXPECT_STREQ(record->file.Text(), "fetch.c");
    EXPECT_EQ(record->line, 12);
    // The record belongs to the statement alone; its connection stays without one.
    EXPECT_EQ(connection->errors.Count(), 0u);
}

// The codes are the ODBC values for no data found, success with info and error. Even the two that
// are not errors fetch a record.
INSTANTIATE_TEST_SUITE_P(Codes, ServerCodes,
                         testing::Values(ServerCodeCase{100, "01000"}, ServerCodeCase{1, "01004"},
                                         ServerCodeCase{-1, "42000"}));

TEST_F(Exchange, ConnectionFormAsksWithStatementIdZero) {
    peer.Then(vpeer::Send(vpeer::Reply(-1)));
    peer.Then(vpeer::Send(vpeer::ErrorReply("08004", 5, "refused")));
    TransactRequest request;
    request.transactionType()->value = 1;
    int status = -1;
    int32_t rc = vordo::Exchange(request, status, connection->transport);
    EXPECT_EQ(MapOutcome(*connection, request, rc, status), -1);
    ASSERT_TRUE(peer.WaitForFrames(2));
    EXPECT_EQ(ToHex(peer.Frames()[0].bytes), "02 00 00 00 2C 00 01 00");
    // The same error request as for a statement, but with id 0, since the outcome is mapped onto
    // the connection.
    EXPECT_EQ(ToHex(peer.Frames()[1].bytes), "04 00 00 00 09 00 00 00 00 00");
    ASSERT_TRUE(OnlyRecord(*connection));
    EXPECT_STREQ(OnlyRecord(*connection)->state.Text(), "08004");
}

TEST_F(Exchange, AFailingErrorRequestStillQueuesOneEmptyRecord) {
    peer.Then(vpeer::Send(vpeer::Reply(-1)));
    // The peer hangs up instead of answering the error request. The server's -1 must still be
    // returned, with one record whose fields are empty, so the caller finds something to read for
    // the error.
    peer.Then(vpeer::Close());
    DisconnectRequest request;
    int status = -1;
    int32_t rc = vordo::Exchange(request, status, connection->transport);
    EXPECT_EQ(MapOutcome(*connection, request, rc, status), -1);
    ErrorData* record = OnlyRecord(*connection);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, SOURCE_SERVER);
    EXPECT_STREQ(record->state.Text(), "");
    EXPECT_EQ(record->codes, 0);
    EXPECT_EQ(record->line, 0);
}

// Local failures: the record of the status, SQL_ERROR, no error request.
struct LocalCase {
    const char* what;
    vpeer::Action reply;
    int status;
    const char* state;
    int32_t native;
    const char* text;
};

class LocalFailures : public Exchange, public testing::WithParamInterface<LocalCase> {};

TEST_P(LocalFailures, QueueTheirRecordAndSendNoErrorRequest) {
    peer.Then(GetParam().reply);
    // Serves any request after the first. If the driver did send an error request, the test would
    // notice twice: by a second frame and by the state XXXXX in the record.
    peer.OnRequest([](const vpeer::Frame&) { return vpeer::Send(vpeer::ErrorReply("XXXXX", 1, "unexpected")); });
    RowCountRequest request;
    request.statementId()->value = statement->serverId;
    int status = -1;
    int32_t rc = vordo::Exchange(request, status, connection->transport);
    EXPECT_EQ(rc, -1) << GetParam().what;
    EXPECT_EQ(status, GetParam().status) << GetParam().what;
    EXPECT_EQ(MapOutcome(*statement, request, rc, status), -1);
    ErrorData* record = OnlyRecord(*statement);
    ASSERT_TRUE(record) << GetParam().what;
    EXPECT_EQ(record->source, SOURCE_DRIVER);
    EXPECT_STREQ(record->state.Text(), GetParam().state);
    EXPECT_EQ(record->codes, GetParam().native);
    EXPECT_STREQ(record->text.Text(), GetParam().text);
    EXPECT_EQ(peer.Frames().size(), 1u) << GetParam().what;
}

// A broken stream gives a communication failure, while a reply that arrives whole but does not
// decode gives an internal error. "Half a reply" sends 5 of 10 bytes (4 length, 2 code, 4 data),
// which ends inside the return code. "L below the return code" announces 1 byte where the code
// alone takes 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalFailures,
    testing::Values(
        LocalCase{"connection cut", vpeer::Close(), STATUS_COMMUNICATION, "08S01", 3047, "communication failure"},
        LocalCase{"half a reply", vpeer::Partial(vpeer::Reply(0, FromHex("05 00 00 00")), 5), STATUS_COMMUNICATION,
                  "08S01", 3047, "communication failure"},
        LocalCase{"elements need more than L", vpeer::Send(vpeer::Reply(0, FromHex("05 00"))), STATUS_INTERNAL, "S1000",
                  3028, "internal error"},
        LocalCase{"L below the return code", vpeer::Send(FromHex("01 00 00 00 00")), STATUS_INTERNAL, "S1000", 3028,
                  "internal error"},
        LocalCase{"L above the limit", vpeer::Send(FromHex("FF FF FF FF 00 00")), STATUS_COMMUNICATION, "08S01", 3047,
                  "communication failure"},
        LocalCase{"garbage", vpeer::Garbage(64), STATUS_COMMUNICATION, "08S01", 3047, "communication failure"}));

TEST_F(Exchange, ATooLongReplyIsRefusedBeforeAnythingIsAllocated) {
    peer.Then(vpeer::Send(FromHex("00 00 00 10 00 00")));  // 256 MiB announced
    RowCountRequest request;
    int status = -1;
    // Sending and receiving are called separately here so that the allocation failure can be armed
    // between them and strike only the receiving side.
    ASSERT_TRUE(vordo::SendRequest(request, status, connection->transport));
    StartTrace("N0");
    // The next allocation fails: were the frame allocated, this would be a
    // memory failure.
    ArmAllocationFailure(1);
    EXPECT_FALSE(vordo::ReceiveReply(request, status, connection->transport));
    ArmAllocationFailure(0);
    EXPECT_EQ(status, STATUS_COMMUNICATION);
    // The length bytes 00 00 00 10 are 0x10000000, or 268435456, four times the limit of 64 MiB.
    EXPECT_TRUE(Logged("reply of 268435456 bytes refused: MaxReplyLength is 67108864.")) << Log();
    // The stream is out of step: later exchanges fail instead of reading it.
    EXPECT_EQ(vordo::Exchange(request, status, connection->transport), -1);
    EXPECT_EQ(status, STATUS_COMMUNICATION);
}

TEST_F(Exchange, AFailingWriteSendsNoErrorRequest) {
    // Closes the transport beforehand, so the request cannot even be written. The result is the
    // same 08S01 record as for a reply that never came, and the failed send also puts up one
    // message box.
    connection->transport.ReleaseConnection();
    DisconnectRequest request;
    int status = -1;
    int32_t rc = vordo::Exchange(request, status, connection->transport);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(status, STATUS_COMMUNICATION);
    EXPECT_EQ(MapOutcome(*connection, request, rc, status), -1);
    ASSERT_TRUE(OnlyRecord(*connection));
    EXPECT_STREQ(OnlyRecord(*connection)->state.Text(), "08S01");
    EXPECT_EQ(OnlyRecord(*connection)->codes, 3047);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Send failed.\nerrno 10009: [10009] Bad file number");
}

TEST_F(Exchange, ReturnCodeZeroQueuesNothingWhateverTheStatus) {
    RowCountRequest request;
    // These statuses lead to records elsewhere in this file when the code is not 0. With 0 the
    // status is ignored, and the request is never sent, so the peer must have seen no frame.
    for (int status : {STATUS_COMMUNICATION, STATUS_INTERNAL, STATUS_MEMORY, STATUS_SERVER}) {
        EXPECT_EQ(MapOutcome(*connection, request, 0, status), 0);
        EXPECT_EQ(MapOutcome(*statement, request, 0, status), 0);
    }
    EXPECT_EQ(connection->errors.Count(), 0u);
    EXPECT_EQ(statement->errors.Count(), 0u);
    EXPECT_TRUE(peer.Frames().empty());
}

TEST_F(Exchange, MemoryFailureWhileDecodingIsS1001) {
    peer.Then(vpeer::Send(vpeer::Reply(0, vpeer::Text("a cursor name too long to be held inline"))));
    GetCursorNameRequest request;
    int status = -1;
    ASSERT_TRUE(vordo::SendRequest(request, status, connection->transport));
    ArmAllocationFailure(1);  // the name: a short frame needs no allocation
    EXPECT_FALSE(vordo::ReceiveReply(request, status, connection->transport));
    ArmAllocationFailure(0);
    EXPECT_EQ(status, STATUS_MEMORY);
    // ReceiveReply only reports success or failure, so the -1 that Exchange would have returned is
    // passed by hand.
    EXPECT_EQ(MapOutcome(*statement, request, -1, status), -1);
    ASSERT_TRUE(OnlyRecord(*statement));
    EXPECT_STREQ(OnlyRecord(*statement)->state.Text(), "S1001");
    EXPECT_EQ(OnlyRecord(*statement)->codes, 3008);
}

TEST_F(Exchange, PasswordsAreMaskedInTheProtocolAndNetworkTraces) {
    // The 26 bytes make 13 two-byte lengths. With both bytes equal to 2, each one reads as 0x0202
    // in either byte order.
    peer.Then(vpeer::Send(vpeer::Reply(0, vpeer::Text("vordad 1.0") + std::string(26, '\x02'))));
    ConnectRequest request;
    String ds, user, pw;
    ds.SetString("demo");
    user.SetString("ann");
    pw.SetString("s3cr3t-pw");
    ASSERT_TRUE(request.SetLogin(ds, user, pw));
    StartTrace("*3");
    int status = -1;
    EXPECT_EQ(vordo::Exchange(request, status, connection->transport), 0);
    StopTrace();
    std::string log = Log();
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("password.PutElement()=\"") + kPasswordMask + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("ClibConnection::Write()"), std::string::npos);
    EXPECT_STREQ(request.versionElement()->value.Text(), "vordad 1.0");
    EXPECT_EQ(request.nativeLengthValues()->values[12], 0x0202);
    ASSERT_TRUE(peer.WaitForFrames(1));
    // Only the trace is masked; the frame must still carry the real password, or the login could
    // not work.
    EXPECT_NE(peer.Frames()[0].bytes.find("s3cr3t-pw"), std::string::npos);
}

TEST(ReplyLimit, IsASettingWithA64MiBDefault) {
    vtest::TempDir dir;
    std::string ini = dir.File("vordodbc.ini");
    const char* previous = getenv("VORDODBC_INI");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    setenv("VORDODBC_INI", ini.c_str(), 1);
    vtest::WriteFile(ini, "[Config]\n");
    // The section exists but has no MaxReplyLength key, so the default of 67108864 applies.
    EXPECT_EQ(vordo::ReadMaxReplyLength(), 64u * 1024 * 1024);
    vtest::WriteFile(ini, "[Config]\nMaxReplyLength=4096\n");
    // The file is read again on each call, so the new value counts at once. These checks use
    // EXPECT, so the environment variable is put back below even when one of them fails.
    EXPECT_EQ(vordo::ReadMaxReplyLength(), 4096u);
    if (previous)
        setenv("VORDODBC_INI", saved.c_str(), 1);
    else
        unsetenv("VORDODBC_INI");
}

}  // namespace
