// A protocol client for the server tests: a TCP connection to vordad on
// loopback, the login block, and request/reply exchanges through the
// driver's own message classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wire/message.h"
#include "wire/messages.h"
#include "client/tls_link.h"
#include "support/hex.h"

namespace vtest {

struct ServerRecord {
    int16_t returnCode = 0;
    std::string sqlstate;
    int32_t native = 0;
    std::string text;
    std::string file;
    int32_t line = 0;
};

std::string Text(const vordo::String& s);
void SetText(vordo::ElementText& s, const std::string& text);

class TestClient {
public:
    TestClient() = default;
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    // Every later Open begins with a TLS handshake: against caFile for host,
    // or without checking the server when caFile is empty.
    void UseTls(const std::string& caFile = "", const std::string& host = "localhost");
    // The TCP connection, and the handshake when UseTls said so.
    bool Open(int port);
    bool OpenTcp(int port);
    // Over TLS: the client's first flight only, then nothing.
    bool SendClientHello();
    // Over TLS: every later byte leaves on its own, ms apart.
    void Trickle(int ms);
    // Why the handshake failed.
    std::string TlsError() const;
    // The standard 80-byte block; the server's answer, or -1000 when none came.
    int Login();
    // Open, login, connect request: the usual start.
    bool Start(int port);
    // Open, login and the connect request as user with password: its
    // return code (-1000 when no answer came), the refusal's record into
    // refusal when given.
    int StartAs(int port, const std::string& user, const std::string& password, ServerRecord* refusal = nullptr);

    bool SendRaw(const void* bytes, size_t n);
    // Every byte until the server closes; false when the connection is
    // still open after the server should have ended it.
    bool ReadUntilClosed(std::string* rest = nullptr);
    void Close();
    // Tells the server that nothing more will come.
    void ShutdownWrite();
    // How many bytes from the server wait unread on the socket (below any TLS).
    size_t Unread() const;

    // Sends the request and decodes the reply into the message; the
    // returnCode, or -1000 when the exchange itself failed.
    int Exchange(vordo::CQMessage& message);
    // The two halves of an exchange, for requests sent ahead of their replies.
    bool Send(vordo::CQMessage& message);
    int Receive(vordo::CQMessage& message);
    // What the replies carry beyond the catalogue's elements once the
    // session took the extensions that add them (wire/reply_trailer.h):
    // every later request expects them.
    void SetReplyTrailer(uint8_t trailer) { trailer_ = trailer; }

    // The reply's element bytes of the last exchange.
    const std::vector<uint8_t>& ReplyElements() const { return reply_; }

    // The record of the error request for the statement id (0: session).
    ServerRecord Error(uint32_t statementId);

    // Shorthands that expect success.
    uint32_t AllocStatement();
    // Direct execution of SQL without parameters; the return code.
    int ExecDirect(uint32_t id, const std::string& sql);
    int FreeStatement(uint32_t id, int option);

private:
    bool ReadAll(void* buffer, size_t n);
    long ReadSome(void* buffer, size_t n);

    int fd_ = -1;
    bool tls_ = false;
    std::string caFile_, host_;
    std::unique_ptr<TlsLink> link_;
    std::vector<uint8_t> reply_;
    uint8_t trailer_ = 0;
};

// Parameter values in their wire forms.
vordo::ParameterDataElement* Parameter(uint16_t number, int sqlType, const std::string& bytes, bool isNull = false);
void AddParameter(vordo::CQMessage& m, uint16_t number, int sqlType, const std::string& bytes, bool isNull = false);

// Little-endian byte texts for expectations.
std::string Bytes(std::initializer_list<int> bytes);
std::string LE16(uint16_t v);
std::string LE32(uint32_t v);

}  // namespace vtest
