/*
 * Speaks the vordad protocol from the test's side, over loopback TCP with or without TLS. Open
 * connects, Login sends the fixed first block, and after that Exchange sends a message's frame and
 * decodes the reply into the same object. Protocol bytes go through SendRaw and ReadSome, which
 * use link_ when it is set and the bare socket otherwise, so the code above them is the same for
 * both. A failure to connect, send, receive or decode comes back as -1000 from the calls that
 * return a code.
 */
#include "client/test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "client/tls_link.h"
#include "wire/reply_trailer.h"

namespace vtest {

std::string Text(const vordo::String& s) { return std::string(s.Text(), s.Length()); }

void SetText(vordo::ElementText& s, const std::string& text) {
    s.SetString(text.c_str(), static_cast<int32_t>(text.size()));
}

TestClient::~TestClient() { Close(); }

// The link goes first because it was built on fd_. Setting fd_ to -1 makes a repeated call
// harmless, which matters since OpenTcp and the destructor both call this.
void TestClient::Close() {
    link_.reset();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

void TestClient::ShutdownWrite() { shutdown(fd_, SHUT_WR); }

// Counts bytes waiting in the socket without consuming them; a closed client gives 0. Under TLS
// these are encrypted bytes, not message bytes.
size_t TestClient::Unread() const {
    int n = 0;
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

// Only records the settings. OpenTcp reads them when it builds the link, so call this before
// opening; they survive Close and apply to the next connection too.
void TestClient::UseTls(const std::string& caFile, const std::string& host) {
    tls_ = true;
    caFile_ = caFile;
    host_ = host;
}

// OpenTcp alone stops before the handshake, leaving a link on which SendClientHello or Trickle can
// be called.
bool TestClient::Open(int port) {
    if (!OpenTcp(port))
        return false;
    return !tls_ || link_->Handshake();
}

bool TestClient::SendClientHello() { return link_ && link_->SendClientHello(); }

void TestClient::Trickle(int ms) {
    if (link_)
        link_->Trickle(ms);
}

std::string TestClient::TlsError() const { return link_ ? link_->Error() : "no TLS"; }

bool TestClient::OpenTcp(int port) {
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return false;
    if (tls_)
        link_ = std::make_unique<TlsLink>(fd_, caFile_, host_);
    return true;
}

long TestClient::ReadSome(void* buffer, size_t n) { return link_ ? link_->Read(buffer, n) : recv(fd_, buffer, n, 0); }

// A stream may deliver a message in pieces: 10 bytes arriving as 4 and 6 take two rounds. The end
// of the stream before n bytes counts as failure.
bool TestClient::ReadAll(void* buffer, size_t n) {
    char* p = static_cast<char*>(buffer);
    while (n > 0) {
        long r = ReadSome(p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool TestClient::SendRaw(const void* bytes, size_t n) {
    if (link_)
        return link_->Write(bytes, n);
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
        // and kill the test process instead of returning an error.
        ssize_t w = send(fd_, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int TestClient::Login() {
    char block[80] = {};
    // The whole 80-byte block is sent, with zeros after the text. %c writes 7 as a single byte of
    // that value, not as a digit.
    snprintf(block, sizeof block, "L%c %s %s", 7, "WIN32", "iso8859-1");
    if (!SendRaw(block, sizeof block))
        return -1000;
    uint8_t answer[2];
    if (!ReadAll(answer, 2))
        return -1000;
    // Low byte first and signed, so an answer of FF FF is -1.
    return static_cast<int16_t>(answer[0] | answer[1] << 8);
}

bool TestClient::Start(int port) { return StartAs(port, "tester", "secret") == 0; }

int TestClient::StartAs(int port, const std::string& user, const std::string& password, ServerRecord* refusal) {
    if (!Open(port) || Login() != 0)
        return -1000;
    vordo::ConnectRequest connect;
    SetText(connect.dataSource()->value, "demo");
    SetText(connect.userName()->value, user);
    SetText(connect.password()->value, password);
    int rc = Exchange(connect);
    // Statement id 0 is used because no statement exists yet. When Open or Login fails, the
    // function has already returned and refusal is untouched.
    if (rc != 0 && refusal)
        *refusal = Error(0);
    return rc;
}

bool TestClient::ReadUntilClosed(std::string* rest) {
    struct timeval tv = {30, 0};  // a hang is a failure, not a wait forever
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[4096];
    while (true) {
        long r = ReadSome(buffer, sizeof buffer);
        if (r == 0)
            return true;
        // A reset counts as closed, like an orderly end. On a plain socket a timed-out read fails
        // with a different errno, so it gives false.
        if (r < 0)
            return errno == ECONNRESET;
        if (rest)
            rest->append(buffer, static_cast<size_t>(r));
    }
}

int TestClient::Exchange(vordo::CQMessage& message) { return Send(message) ? Receive(message) : -1000; }

bool TestClient::Send(vordo::CQMessage& message) {
    int status = 0;
    // The trailer must be added before encoding to become part of the frame.
    vordo::AddReplyTrailer(message, trailer_);
    return message.EncodeRequest(status) && SendRaw(message.Frame(), message.FrameSize());
}

// A reply is a four-byte length, which doesn't count itself, followed by that many bytes. They are
// kept in reply_ until the next Receive replaces them.
int TestClient::Receive(vordo::CQMessage& message) {
    int status = 0;
    uint8_t prefix[4];
    if (!ReadAll(prefix, 4))
        return -1000;
    uint32_t length = vordo::LoadU32(prefix);
    reply_.assign(length, 0);
    if (!ReadAll(reply_.data(), length))
        return -1000;
    if (!message.DecodeReply(reply_.data(), length, status))
        return -1000;
    return message.returnCode()->value;
}

// Makes an exchange of its own, so returnCode in the record is that of the error request, not of
// the call that failed.
ServerRecord TestClient::Error(uint32_t statementId) {
    vordo::ErrorRequest request;
    request.statementId()->value = statementId;
    ServerRecord record;
    record.returnCode = static_cast<int16_t>(Exchange(request));
    record.sqlstate = Text(request.sqlstate()->value);
    record.native = request.errorCode()->value;
    record.text = Text(request.errorText()->value);
    record.file = Text(request.fileName()->value);
    record.line = request.lineNumber()->value;
    return record;
}

uint32_t TestClient::AllocStatement() {
    vordo::AllocStmtRequest request;
    if (Exchange(request) != 0)
        return 0;
    return request.statementId()->value;
}

int TestClient::ExecDirect(uint32_t id, const std::string& sql) {
    vordo::ExecDirectRequest request;
    request.statementId()->value = id;
    SetText(request.statement()->value, sql);
    return Exchange(request);
}

int TestClient::FreeStatement(uint32_t id, int option) {
    vordo::FreeStmtRequest request;
    request.statementId()->value = id;
    request.freeOption()->value = option;
    return Exchange(request);
}

// Returns a raw pointer that the caller must pass on; AddParameter appends it to the message's
// list.
vordo::ParameterDataElement* Parameter(uint16_t number, int sqlType, const std::string& bytes, bool isNull) {
    auto* p = new vordo::ParameterDataElement;
    p->Set(number, sqlType, bytes.data(), static_cast<uint32_t>(bytes.size()), isNull);
    return p;
}

void AddParameter(vordo::CQMessage& m, uint16_t number, int sqlType, const std::string& bytes, bool isNull) {
    m.parameterDataSetElement()->List().Append(Parameter(number, sqlType, bytes, isNull));
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// Low byte first: 0x1234 becomes 34 12.
std::string LE16(uint16_t v) { return Bytes({v & 0xff, v >> 8}); }
std::string LE32(uint32_t v) {
    // The casts are needed because a braced list refuses to narrow uint32_t to int; in LE16 the
    // operands are already promoted to int.
    return Bytes({int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), int(v >> 24)});
}

}  // namespace vtest
