/*
 * Plays the server end of a client's TCP connection. A background thread accepts, serves the
 * optional TLS handshake and login block, then loops: it reads a length-prefixed request, records
 * it, picks an action and performs it until an action, the client or the destructor ends the
 * connection. Test threads set the answers and read the records through members that share one
 * mutex, and a condition variable announces new frames and ended connections. Blocking waits
 * between frames also poll a wake pipe, which is how the destructor gets the threads back. The
 * free functions at the end build little-endian reply bytes for the actions.
 */
#include "peer/scripted_peer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "wire/message.h"

namespace vpeer {

// A served connection: plain, or TLS over the socket when ssl is set.
struct Stream {
    int fd = -1;
    SSL* ssl = nullptr;
    // While the handshake runs: what the peer may still send of it, and
    // what it sent.
    size_t budget = SIZE_MAX;
    size_t sent = 0;
};

namespace {

// The peer's socket BIO: send with MSG_NOSIGNAL, and a handshake cut at
// its budget (the socket shut down there).
Stream* StreamOf(BIO* bio) { return static_cast<Stream*>(BIO_get_data(bio)); }

// Below the budget this is a plain send. With budget 100 and 60 bytes sent, a write of 80 is cut
// to 40 and reported as such; the write after that has nothing left and shuts the socket down. A
// handshake that needs exactly its budget is therefore not cut.
int PeerWrite(BIO* bio, const char* data, int length) {
    Stream* s = StreamOf(bio);
    size_t n = static_cast<size_t>(length);
    // sent cannot pass the budget while one is set, because each write is clamped first, so the
    // subtraction does not wrap.
    if (s->budget != SIZE_MAX && n > s->budget - s->sent)
        n = s->budget - s->sent;
    if (n == 0 && length > 0) {
        shutdown(s->fd, SHUT_RDWR);
        errno = EPIPE;
        return -1;
    }
    ssize_t r = send(s->fd, data, n, MSG_NOSIGNAL);
    if (r > 0)
        s->sent += static_cast<size_t>(r);
    return static_cast<int>(r);
}

// Sets no retry flag, so a receive timeout during the handshake comes back as a hard error and
// SSL_accept fails instead of asking to be called again.
int PeerRead(BIO* bio, char* data, int length) {
    return static_cast<int>(recv(StreamOf(bio)->fd, data, static_cast<size_t>(length), 0));
}

// OpenSSL flushes its write BIO during a handshake and takes a result of 0 as failure, so the
// flush has to report success though nothing is buffered here.
long PeerControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int PeerCreate(BIO* bio) {
    // A BIO with its own create callback starts uninitialised, and OpenSSL refuses to read or
    // write through it until this is set.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* PeerMethod() {
    // A local static is built once even if several serving threads arrive together; it is kept for
    // the life of the process.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "scripted peer");
        BIO_meth_set_write(m, PeerWrite);
        BIO_meth_set_read(m, PeerRead);
        BIO_meth_set_ctrl(m, PeerControl);
        BIO_meth_set_create(m, PeerCreate);
        return m;
    }();
    return method;
}

}  // namespace

namespace {

// Guards against a test that hangs; never a timing assertion.
constexpr auto kWaitLimit = std::chrono::seconds(60);
constexpr uint32_t kMaxFrame = 256u * 1024 * 1024;

// kStopped means the peer is being destroyed; callers end the connection on it as on kEof, and
// only kReset is recorded as a reset.
enum class ReadResult { kOk, kEof, kReset, kStopped };

// Reads n bytes unless the peer is being stopped (wake becomes readable).
ReadResult ReadExactly(Stream& stream, int wake, void* buffer, size_t n) {
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    // With n of 0 the loop is skipped and the result is kOk, which a request without elements
    // relies on.
    while (got < n) {
        pollfd fds[2] = {{stream.fd, POLLIN, 0}, {wake, POLLIN, 0}};
        // Bytes TLS has already taken off the socket do not wake poll.
        bool pending = stream.ssl && SSL_pending(stream.ssl) > 0;
        if (!pending && poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::kEof;
        }
        // Checked before the socket, so a stop wins even when request bytes are waiting too.
        if (!pending && fds[1].revents)
            return ReadResult::kStopped;
        ssize_t r;
        if (stream.ssl) {
            // The failure branch below reads errno and the thread's OpenSSL error queue; a
            // leftover from an earlier call could pass for a reset or change what SSL_get_error
            // says.
            errno = 0;
            ERR_clear_error();
            r = SSL_read(stream.ssl, p + got, static_cast<int>(n - got));
            if (r <= 0) {
                int error = SSL_get_error(stream.ssl, static_cast<int>(r));
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
                    continue;
                return errno == ECONNRESET ? ReadResult::kReset : ReadResult::kEof;
            }
        } else {
            r = recv(stream.fd, p + got, n - got, 0);
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno == ECONNRESET ? ReadResult::kReset : ReadResult::kEof;
        if (r == 0)
            return ReadResult::kEof;
        got += static_cast<size_t>(r);
    }
    return ReadResult::kOk;
}

bool SendAll(Stream& stream, const std::string& bytes) {
    if (stream.ssl) {
        ERR_clear_error();
        // SSL_write must not be given zero bytes, so an empty answer counts as sent without
        // calling it.
        return bytes.empty() || SSL_write(stream.ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error return; otherwise
        // SIGPIPE would end the test program.
        ssize_t r = send(stream.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        sent += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

Action Send(std::string bytes) { return {Action::kSend, std::move(bytes)}; }
Action Close() { return {Action::kClose, {}}; }
Action Reset() { return {Action::kReset, {}}; }
// substr clamps n, so an n past the end sends the whole of bytes before the close.
Action Partial(const std::string& bytes, size_t n) { return {Action::kSendAndClose, bytes.substr(0, n)}; }
Action Garbage(size_t n) {
    std::string bytes(n, '\0');
    // The pattern depends only on the index, so every run sends the same bytes: A5, 80, EF, CA and
    // so on.
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i * 37));
    return {Action::kSend, bytes};
}
Action Silent() { return {Action::kSilent, {}}; }

// The login answer is the bare two bytes, without the length prefix that replies to requests
// carry. If the socket cannot be bound, port_ stays 0 and no thread starts.
ScriptedPeer::ScriptedPeer(int16_t loginAnswer) : login_(Send(U16(static_cast<uint16_t>(loginAnswer)))) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so peers in parallel tests do not collide;
    // getsockname below finds out which it was.
    addr.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 8) != 0)
        return;
    socklen_t size = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
    port_ = ntohs(addr.sin_port);
    if (pipe2(wake_, O_CLOEXEC) != 0)
        return;
    // Started last, since Run uses the listener and the wake pipe without a lock.
    thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (wake_[1] != -1) {
        // One byte is enough for all threads: nobody reads it, so the pipe stays readable for each
        // poll that looks.
        char c = 0;
        (void)!write(wake_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Only Run adds to sideThreads_, so the list is final once thread_ has been joined; the other
    // order could miss a thread.
    for (std::thread& t : sideThreads_)
        t.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd != -1)
            close(fd);
    SSL_CTX_free(tls_);
}

// Takes over the caller's reference and drops the previous context's. A connection being served
// holds a reference of its own and is not disturbed.
void ScriptedPeer::UseTls(SSL_CTX* context) {
    std::lock_guard<std::mutex> lock(mutex_);
    SSL_CTX_free(tls_);
    tls_ = context;
}

void ScriptedPeer::CutHandshakeAfter(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    handshakeCut_ = bytes;
}

size_t ScriptedPeer::HandshakeBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handshakeBytes_;
}

int ScriptedPeer::FailedHandshakes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failedHandshakes_;
}

void ScriptedPeer::OnLogin(Action action) {
    std::lock_guard<std::mutex> lock(mutex_);
    login_ = std::move(action);
}

void ScriptedPeer::WithoutLogin() {
    std::lock_guard<std::mutex> lock(mutex_);
    withLogin_ = false;
}

void ScriptedPeer::ServeConnectionsAtOnce() {
    std::lock_guard<std::mutex> lock(mutex_);
    atOnce_ = true;
}

// Each request takes one action from the front, and the login block takes none. Queue the answer
// before the call that sends the request: a request that finds neither an action nor an OnRequest
// function is closed at once.
void ScriptedPeer::Then(Action action) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.push_back(std::move(action));
}

void ScriptedPeer::OnRequest(std::function<Action(const Frame&)> answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
}

std::vector<Frame> ScriptedPeer::Frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

std::string ScriptedPeer::LoginBlock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loginBlock_;
}

int ScriptedPeer::Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}

bool ScriptedPeer::WaitForFrames(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts the frames of all connections since the peer was built, and gives false when the wait
    // limit passes first.
    return changed_.wait_for(lock, kWaitLimit, [&] { return frames_.size() >= n; });
}

bool ScriptedPeer::WaitForClientEnd(int n, bool* reset) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failed TLS handshake counts as an ended connection too.
    bool ok = changed_.wait_for(lock, kWaitLimit, [&] { return ended_ >= n; });
    if (reset)
        *reset = lastEndWasReset_;
    return ok;
}

Action ScriptedPeer::NextAction(const Frame& frame) {
    std::function<Action(const Frame&)> answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!script_.empty()) {
            Action a = std::move(script_.front());
            script_.pop_front();
            return a;
        }
        // Copied so that it runs after the lock is released; a function that calls Frames() or
        // Then() would otherwise deadlock on the mutex.
        answer = answer_;
    }
    return answer ? answer(frame) : Close();
}

// False when the action ended the connection.
bool ScriptedPeer::Perform(Stream& stream, const Action& action) {
    switch (action.kind) {
    case Action::kSend: return SendAll(stream, action.bytes);
    case Action::kClose: return false;
    case Action::kReset: {
        // Linger on with a time of zero makes the later close send a reset instead of an orderly
        // end. The close itself is left to ServeStream, as for the other ending actions.
        struct linger lg = {1, 0};
        setsockopt(stream.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        return false;
    }
    case Action::kSendAndClose: SendAll(stream, action.bytes); return false;
    case Action::kSilent: return true;
    }
    return false;
}

void ScriptedPeer::Serve(int fd) {
    Stream stream;
    stream.fd = fd;
    SSL_CTX* context;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        context = tls_;
        // The extra reference is taken under the lock, so UseTls cannot free the context between
        // reading the pointer and using it.
        if (context)
            SSL_CTX_up_ref(context);
        stream.budget = handshakeCut_;
    }
    bool served = true;
    if (context) {
        // A client that never finishes its handshake is let go at the end.
        struct timeval limit = {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // The handshake's small writes must not wait for delayed ACKs.
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        stream.ssl = SSL_new(context);
        BIO* bio = BIO_new(PeerMethod());
        // The BIO points at the local stream, so the SSL object must be freed before this function
        // returns.
        BIO_set_data(bio, &stream);
        // One BIO serves both directions; the SSL object owns it from here and SSL_free releases
        // it.
        SSL_set_bio(stream.ssl, bio, bio);
        ERR_clear_error();
        served = SSL_accept(stream.ssl) == 1;
        // The cut applies to the handshake only; with the budget lifted, replies go out whole.
        stream.budget = SIZE_MAX;
        struct timeval none = {0, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        std::lock_guard<std::mutex> lock(mutex_);
        handshakeBytes_ = stream.sent;
        if (!served)
            ++failedHandshakes_;
    }
    if (served) {
        // ServeStream closes fd and counts the end itself; the other branch does both for a failed
        // handshake, so each happens once per connection.
        ServeStream(stream);
    } else {
        close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
        lastEndWasReset_ = false;
    }
    changed_.notify_all();
    SSL_free(stream.ssl);
    SSL_CTX_free(context);
}

void ScriptedPeer::ServeStream(Stream& stream) {
    int fd = stream.fd;
    bool reset = false;
    bool open = true;
    bool withLogin;
    Action login;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        withLogin = withLogin_;
        login = login_;
    }
    if (withLogin) {
        std::string block(80, '\0');
        ReadResult r = ReadExactly(stream, wake_[0], &block[0], block.size());
        if (r != ReadResult::kOk) {
            reset = r == ReadResult::kReset;
            open = false;
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                loginBlock_ = block;
            }
            open = Perform(stream, login);
        }
    }
    while (open) {
        uint8_t prefix[6];
        ReadResult r = ReadExactly(stream, wake_[0], prefix, sizeof prefix);
        if (r != ReadResult::kOk) {
            reset = r == ReadResult::kReset;
            break;
        }
        // Little-endian, and the length covers the elements only: 02 00 00 00 05 00 announces code
        // 5 and two more bytes, a frame of 8 in all.
        uint32_t length = static_cast<uint32_t>(prefix[0]) | static_cast<uint32_t>(prefix[1]) << 8 |
                          static_cast<uint32_t>(prefix[2]) << 16 | static_cast<uint32_t>(prefix[3]) << 24;
        if (length > kMaxFrame)
            break;
        Frame frame;
        frame.code = static_cast<uint16_t>(prefix[4] | prefix[5] << 8);
        frame.bytes.assign(reinterpret_cast<char*>(prefix), sizeof prefix);
        frame.bytes.resize(sizeof prefix + length);
        r = ReadExactly(stream, wake_[0], &frame.bytes[sizeof prefix], length);
        if (r != ReadResult::kOk) {
            reset = r == ReadResult::kReset;
            break;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before it is answered, so a test whose call has returned with the reply
            // finds the request in Frames().
            frames_.push_back(frame);
        }
        changed_.notify_all();
        open = Perform(stream, NextAction(frame));
    }
    // Closed before ended_ is raised, so whoever WaitForClientEnd releases can count on the socket
    // being closed at this end.
    close(fd);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
        lastEndWasReset_ = reset;
    }
    changed_.notify_all();
}

void ScriptedPeer::Run() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        bool atOnce;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
            atOnce = atOnce_;
        }
        if (atOnce)
            sideThreads_.emplace_back([this, fd] { Serve(fd); });
        else
            Serve(fd);
    }
}

// Low byte first: a return code of -2, cast to 0xFFFE, becomes FE FF.
std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The length field has 16 bits, so s must be no longer than 65535 bytes.
std::string Text(const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; }

std::string ReplyFrame(const std::string& elements) { return U32(static_cast<uint32_t>(elements.size())) + elements; }

// Reply(7, U16(0)) gives 04 00 00 00 07 00 00 00. A reply has no code field, so its return code
// sits at offset 4.
std::string Reply(int16_t rc, const std::string& body) { return ReplyFrame(U16(static_cast<uint16_t>(rc)) + body); }

std::string EncodedReply(vordo::CQMessage& message) {
    int status = 0;
    // A message that cannot be encoded gives an empty string, and sending that puts nothing on the
    // wire.
    if (!message.EncodeReply(status))
        return std::string();
    return std::string(reinterpret_cast<const char*>(message.Frame()), message.FrameSize());
}

std::string ErrorReply(const std::string& state, int16_t native, const std::string& text, const std::string& file,
                       int16_t line) {
    // The return code is 0 because the request for the error record itself succeeds; the error is
    // in the body. State S1000 with the text "refused" and no file makes 24 bytes after the
    // length.
    return Reply(0, Text(state) + U16(static_cast<uint16_t>(native)) + Text(text) + Text(file) +
                        U16(static_cast<uint16_t>(line)));
}

}  // namespace vpeer
