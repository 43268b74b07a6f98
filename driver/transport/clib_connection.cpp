/*
 * Carries the driver's bytes over one IPv4 TCP socket, with TLS on top when asked for.
 * InitiateConnection opens the socket, resolves service and host, connects and may start TLS; Read
 * and Write then move exact byte counts until ReleaseConnection or the destructor closes it. All
 * these steps share one monotonic deadline, and timedOut_ tells its expiry from other failures.
 * Read may receive more than was asked for and keeps the rest in kept_, so those bytes must be
 * dropped whenever the socket is closed or replaced. Failures go to the trace, and many also to a
 * message box.
 */
#include "transport/clib_connection.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "base/memory.h"
#include "base/trace.h"
#include "platform/message_box.h"
#include "wire/extensions.h"
#include "core/profile.h"
#include "resources/socket_errors.h"
#include "transport/host_lookup.h"

namespace vordo {

namespace {

void TraceErrno(int number) { TraceLine('N', 0, " errno %d: %s", number, SocketErrorText(number)); }

// The failure line and the errno line after it.
void TraceFailure(const char* line, int number) {
    TraceLine('N', 0, "%s", line);
    TraceErrno(number);
}

// Must run before any other call can change errno. The result is in the numbering that
// SocketErrorText and IsNetworkBreak take, not an errno value.
int LastSocketError() { return SocketErrorFromErrno(errno); }

bool IsNetworkBreak(int number) { return number == 10052 || number == 10053 || number == 10054; }

// Decides between number and name for both service and host, so a host name such as "3com" is
// taken as an address, refused, and never looked up.
bool StartsWithDigit(const char* s) { return s[0] >= '0' && s[0] <= '9'; }

// The leading decimal digits, modulo 65536.
uint16_t LeadingPort(const char* s) {
    // The remainder is taken at each digit, so the sum cannot overflow however long the input is:
    // "70000" gives 4464, "80abc" gives 80, and no digits give 0.
    uint32_t port = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        port = (port * 10 + static_cast<uint32_t>(*s - '0')) % 65536;
    return static_cast<uint16_t>(port);
}

// The connect, waited for with poll until the deadline (monotonic
// milliseconds, 0 for none): its timer is exact, where the send timeout
// that bounds a blocking connect may end late. One past the deadline fails
// with EINPROGRESS; the socket is blocking again afterwards.
bool ConnectSocket(int fd, const sockaddr_in& addr, int64_t deadline) {
    // If the flags cannot be read or set, the connect simply blocks, and the send timeout armed by
    // the caller is what bounds it.
    int flags = fcntl(fd, F_GETFL);
    bool nonBlocking = flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    // Every way out after this passes through here. The fcntl that restores the flags may change
    // errno, which the caller still reads to name the failure, so it is saved around the call.
    auto done = [&](bool ok) {
        int saved = errno;
        if (nonBlocking)
            fcntl(fd, F_SETFL, flags);
        errno = saved;
        return ok;
    };
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
        return done(true);
    // An interrupted connect goes on in the background just like one in progress, so both are
    // waited for instead of calling connect again.
    if (errno != EINPROGRESS && errno != EINTR)
        return done(false);
    pollfd p = {fd, POLLOUT, 0};
    int ready;
    // The time left is worked out anew after each signal, so interruptions do not start the wait
    // over.
    do {
        int64_t left = deadline == 0 ? -1 : deadline - MonotonicMilliseconds();
        if (left < -1)
            left = 0;
        ready = poll(&p, 1, static_cast<int>(left));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return done(false);
    if (ready == 0) {
        errno = EINPROGRESS;
        return done(false);
    }
    // Writable only means that the attempt has ended, not that it succeeded. SO_ERROR holds its
    // outcome, which goes into errno so the caller finds it where a blocking connect would have
    // left it.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return done(false);
    errno = error;
    return done(error == 0);
}

// What a socket library's start-up would report, from what POSIX has.
void TraceSocketLibrary() {
    if (!TraceOn('N', 2))
        return;
    struct rlimit files = {};
    getrlimit(RLIMIT_NOFILE, &files);
    TraceLine('N', 2, " Version=0x%04x, HighVersion=0x%04x", 0x0101, 0x0101);
    TraceLine('N', 2, " Description=\"%s\"", "POSIX sockets");
    TraceLine('N', 2, " SystemStatus=\"%s\"", "Running");
    // The limit can be far larger than an unsigned holds, or unlimited, so it is capped at 65535
    // before the cast.
    TraceLine('N', 2, " MaxSockets=%u", static_cast<unsigned>(files.rlim_cur > 0xFFFFu ? 0xFFFFu : files.rlim_cur));
}

// The port of a decimal number or of a service name. On failure the trace
// has its line and text the message for the box.
bool ResolveService(const char* service, sockaddr_in& addr, char* text, size_t size) {
    if (StartsWithDigit(service)) {
        uint16_t port = LeadingPort(service);
        // Also catches numbers that wrap to zero, such as "65536".
        if (port == 0) {
            snprintf(text, size, "%s: Invalid port number.", service);
            TraceLine('N', 0, "%s", text);
            return false;
        }
        addr.sin_port = htons(port);
        return true;
    }
    servent entry;
    servent* found = nullptr;
    char scratch[1024];
    // A missing entry can come back as return value 0 with found left null, so both are tested.
    // The entry's strings live in scratch, but only the port is used after this.
    if (getservbyname_r(service, "tcp", &entry, scratch, sizeof scratch, &found) != 0 || !found) {
        TraceLine('N', 0, "getservbyname() failed.");
        snprintf(text, size, "Unable to resolve service name:\nService %s/tcp not found in your SERVICES file.",
                 service);
        return false;
    }
    // s_port is already in network byte order, so it gets no htons, unlike the number above.
    addr.sin_port = static_cast<in_port_t>(found->s_port);
    return true;
}

// The IPv4 address of a dotted address or of a host name, as above; the
// lookup of a name gives up at the deadline (monotonic milliseconds, 0 for
// none), with timedOut set.
bool ResolveHost(const char* server, int64_t deadline, sockaddr_in& addr, char* text, size_t size, bool& timedOut) {
    if (StartsWithDigit(server)) {
        // inet_pton takes only the full four-part form: "10.1" is refused.
        if (inet_pton(AF_INET, server, &addr.sin_addr) == 1)
            return true;
        snprintf(text, size, "%s: Invalid host address.", server);
        TraceLine('N', 0, "%s", text);
        return false;
    }
    int error = 0;
    switch (LookUpHost(server, deadline, addr.sin_addr, error)) {
    case LookupOutcome::kFound: return true;
    case LookupOutcome::kTimedOut:
        timedOut = true;
        TraceLine('N', 0, "gethostbyname() failed: timeout expired.");
        snprintf(text, size, "Unable to resolve host name:\nHost %s: no answer within the login timeout.", server);
        return false;
    case LookupOutcome::kNoMemory:
        TraceLine('N', 0, "gethostbyname() failed: no memory for the lookup.");
        snprintf(text, size, "Unable to resolve host name:\nHost %s: no memory for the lookup.", server);
        return false;
    case LookupOutcome::kNotFound: break;
    }
    // Only kNotFound gets here; the other outcomes have returned above with their own texts.
    TraceFailure("gethostbyname() failed.", SocketErrorFromResolver(error, errno));
    snprintf(text, size, "Unable to resolve host name:\nHost %s not found in your HOSTS file.", server);
    return false;
}

int ReadKeepAlive() {
    int value = static_cast<int>(ProfileInt("Config", "UseKeepAlive", 0));
    TraceLine('N', 2, " UseKeepAlive = %d", value);
    return value;
}

}  // namespace

int ClibConnection::KeepAlive() {
    // Read once per process, at the first call; a later change to the profile has no effect until
    // the process restarts.
    static const int value = ReadKeepAlive();
    return value;
}

ClibConnection::ClibConnection() {
    TraceLine('N', 2, "ClibConnection::ClibConnection");
    // The result is not needed here: the call makes the setting be read and traced when the first
    // connection object is made.
    KeepAlive();
}

ClibConnection::~ClibConnection() {
    TraceLine('N', 2, "ClibConnection::~ClibConnection");
    // No orderly TLS close here, as that could mean traffic with the peer while the object is
    // being destroyed.
    EndTls(false);
    if (socket_ != -1) {
        // An abortive close: the peer sees a reset and we never wait.
        struct linger lg = {1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        close(socket_);
        socket_ = -1;
    }
    state_ = kNotStarted;
}

// Has to run before the descriptor is closed, since the TLS link was started on it. Calling it
// without a link does nothing.
void ClibConnection::EndTls(bool orderly) {
    if (!tls_)
        return;
    if (orderly)
        tls_->Close();
    tls_.reset();
}

// May be called at any time, also with no socket open. Dropping the kept bytes stops the next
// connection from reading the tail of this one. state_ is left to the callers.
void ClibConnection::CloseSocket() {
    EndTls(true);
    if (socket_ != -1 && close(socket_) != 0)
        TraceFailure("closesocket() failed.", LastSocketError());
    socket_ = -1;
    keptStart_ = keptEnd_ = 0;
}

// Returns false in every case so that a failing step can return its result directly. The box comes
// first, so the socket stays open until ShowMessageBox returns.
bool ClibConnection::FailConnect(const char* text) {
    ShowMessageBox(kBoxCaption, text);
    CloseSocket();
    return false;
}

bool ClibConnection::InitiateConnection(const char* server, const char* service, uint32_t timeoutSeconds,
                                        const TlsSettings* tls) {
    server = server ? server : "";
    service = service ? service : "";
    TraceLine('N', 2, "ClibConnection::InitiateConnection: server=\"%s\", service=\"%s\"", server, service);
    // A second connect must not leak the first socket.
    CloseSocket();

    // POSIX sockets need no start-up; the state stands for a started library.
    state_ = kStarted;
    TraceSocketLibrary();
    // The results of an earlier attempt are cleared before the first step that can fail, so what
    // is found afterwards belongs to this attempt.
    timedOut_ = false;
    replyTimeout_ = 0;
    replyTrailer_ = 0;
    tlsNoMemory_ = false;
    tlsFailure_[0] = '\0';
    // OpenSocket has shown its own box and left nothing to close, so FailConnect is not used here.
    if (!OpenSocket())
        return false;
    // One deadline for every step: the name's lookup, the connect, the TLS
    // handshake and the login exchange after them.
    SetDeadline(timeoutSeconds);
    // The socket comes first: a failure to make one is reported before any
    // name is looked at.
    char text[512];
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    if (!ResolveService(service, addr, text, sizeof text) ||
        !ResolveHost(server, deadline_, addr, text, sizeof text, timedOut_))
        return FailConnect(text);
    // On Linux the send timeout bounds connect() too: what the lookup left.
    if (!ArmDeadline(SO_SNDTIMEO, "connect()", false)) {
        // The time ran out before connect was called, so errno has nothing to say about it and the
        // timeout's number is written in directly.
        snprintf(text, sizeof text, "Unable to connect to host.\nHost %s, Service %s\nerrno %d: %s", server, service,
                 10060, SocketErrorText(10060));
        return FailConnect(text);
    }
    if (!ConnectSocket(socket_, addr, deadline_)) {
        // Taken before the trace and the box, which could change errno.
        int number = LastSocketError();
        if (deadline_ != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
            timedOut_ = true;
            number = 10060;  // our own limit, not the network's
        }
        TraceFailure("connect() failed.", number);
        snprintf(text, sizeof text, "Unable to connect to host.\nHost %s, Service %s\nerrno %d: %s", server, service,
                 number, SocketErrorText(number));
        return FailConnect(text);
    }
    TraceConnected(server);
    SetSocketOptions();
    // With no settings or with TLS off, the connected socket is used as it is. StartTls cleans up
    // after its own failure.
    return !tls || tls->mode == TlsMode::kOff || StartTls(server, *tls);
}

bool ClibConnection::StartTls(const char* server, const TlsSettings& settings) {
    tls_.reset(new TlsLink());
    // Preset so that a null link takes the same failure path as a Start that ran out of memory.
    TlsLink::Outcome outcome = TlsLink::kNoMemory;
    if (tls_)
        outcome = tls_->Start(socket_, server, settings, deadline_, tlsFailure_, sizeof tlsFailure_);
    else
        snprintf(tlsFailure_, sizeof tlsFailure_, "no memory for the TLS session");
    if (outcome == TlsLink::kReady)
        return true;
    TraceLine('N', 0, "TLS handshake failed: %s", tlsFailure_);
    tlsNoMemory_ = outcome == TlsLink::kNoMemory;
    // A timeout is told by timedOut_ alone, so the failure text is emptied after it has been
    // traced; the box then falls back to "timeout expired".
    if (outcome == TlsLink::kTimedOut) {
        timedOut_ = true;
        tlsFailure_[0] = '\0';
    }
    // Drops the link before FailConnect, whose CloseSocket would otherwise attempt an orderly
    // close of a session that was never established.
    EndTls(false);
    char text[512];
    snprintf(text, sizeof text, "Unable to connect to host.\nHost %s\nTLS: %s", server,
             tlsFailure_[0] ? tlsFailure_ : "timeout expired");
    return FailConnect(text);
}

void ClibConnection::SetDeadline(uint32_t seconds) {
    // With the clock at 5000, 30 seconds give a deadline of 35000; 0 seconds give 0, which means
    // no deadline.
    deadline_ = seconds > 0 ? MonotonicMilliseconds() + static_cast<int64_t>(seconds) * 1000 : 0;
    // ArmDeadline leaves the socket alone when there is no deadline, so timeouts set for an
    // earlier one must be removed here, or later blocking calls would still end early.
    if (deadline_ == 0 && socketTimeouts_ && socket_ != -1) {
        struct timeval none = {0, 0};
        setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
        socketTimeouts_ = false;
    }
}

// Gives -1 for no deadline and 0 for one that has passed, so callers must tell the two apart.
int64_t ClibConnection::MillisecondsLeft() const {
    if (deadline_ == 0)
        return -1;
    int64_t left = deadline_ - MonotonicMilliseconds();
    return left > 0 ? left : 0;
}

// Called before each plain recv or send. False means the deadline has passed, already traced and
// recorded in timedOut_. The connect passes wait as false, because an unconnected socket has
// nothing to wait for yet.
bool ClibConnection::ArmDeadline(int option, const char* call, bool wait) {
    int64_t left = MillisecondsLeft();
    if (left < 0)
        return true;
    // The wait is poll's, whose timer is exact; the socket's own timeouts,
    // which may end late by a good part of a long one, only back it up for
    // a send that blocks half done.
    pollfd p = {socket_, static_cast<short>(option == SO_RCVTIMEO ? POLLIN : POLLOUT), 0};
    // Starts at 1 so that a skipped wait is not taken for a timeout. A poll error other than EINTR
    // also passes, leaving the call that follows to report it.
    int ready = 1;
    while (wait && left > 0 && (ready = poll(&p, 1, static_cast<int>(left))) < 0 && errno == EINTR)
        left = MillisecondsLeft();
    if (left == 0 || ready == 0) {
        timedOut_ = true;
        TraceLine('N', 0, "%s failed: timeout expired.", call);
        return false;
    }
    left = MillisecondsLeft();
    // A zero timeval would switch the timeout off, so at least one millisecond is set.
    if (left == 0)
        left = 1;
    // For example, 2500 ms become 2 seconds and 500000 microseconds.
    struct timeval limit = {static_cast<time_t>(left / 1000), static_cast<suseconds_t>(left % 1000 * 1000)};
    setsockopt(socket_, SOL_SOCKET, option, &limit, sizeof limit);
    socketTimeouts_ = true;
    return true;
}

bool ClibConnection::OpenSocket() {
    keptStart_ = keptEnd_ = 0;
    socketTimeouts_ = false;
    // SOCK_CLOEXEC keeps the descriptor from passing to programs the application starts with exec.
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socket_ != -1)
        return true;
    int number = LastSocketError();
    TraceFailure("socket() failed.", number);
    char text[512];
    snprintf(text, sizeof text, "Unable to create communication socket.\n errno %d: %s", number,
             SocketErrorText(number));
    ShowMessageBox(kBoxCaption, text);
    return false;
}

void ClibConnection::TraceConnected(const char* server) const {
    if (!TraceOn('N', 2))
        return;
    // The port traced is the local end's, not the service's port on the server.
    sockaddr_in local = {};
    socklen_t size = sizeof local;
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        TraceFailure("getsockname() failed.", LastSocketError());
    else
        TraceLine('N', 0, "Connected to %s on port %u", server, static_cast<unsigned>(ntohs(local.sin_port)));
}

void ClibConnection::SetSocketOptions() {
    int on = 1;
    // Sends small messages at once instead of holding them back to be joined. A failure of either
    // option is only traced, as the connection works without it.
    if (setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        TraceFailure("setsockopt(TCP_NODELAY) failed.", LastSocketError());
    if (KeepAlive() != 0 && setsockopt(socket_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
        TraceFailure("setsockopt(SO_KEEPALIVE) failed.", LastSocketError());
}

void ClibConnection::ReportIoFailure(const char* line, const char* boxFormat, int number) {
    TraceFailure(line, number);
    // Tested before state_ changes below, so the first break still shows its box and later
    // failures on the broken connection are only traced. boxFormat must take an int and then a
    // string.
    if (state_ != kBroken) {
        char text[512];
        snprintf(text, sizeof text, boxFormat, number, SocketErrorText(number));
        ShowMessageBox(kBoxCaption, text);
    }
    if (IsNetworkBreak(number))
        state_ = kBroken;
}

// Hands out up to length kept bytes, and 0 when none are left. keptStart_ never passes keptEnd_,
// so the subtraction cannot wrap.
uint32_t ClibConnection::TakeKept(uint8_t* out, uint32_t length) {
    uint32_t n = keptEnd_ - keptStart_;
    if (n > length)
        n = length;
    memcpy(out, kept_ + keptStart_, n);
    keptStart_ += n;
    return n;
}

bool ClibConnection::Read(void* buffer, uint32_t length) {
    if (TraceOn('N', 3))  // twice per reply: not even the call when off
        TraceLine('N', 3, "ClibConnection::Read(len=%u)", length);
    if (length == 0)
        return true;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // Fewer bytes than asked for means that kept_ is now empty, which is why the loop may
    // overwrite it.
    uint32_t received = TakeKept(bytes, length);
    while (received < length) {
        uint32_t wanted = length - received;
        // A small remainder is received through kept_ with room for more, which can save a system
        // call on the next Read: with 8 bytes wanted and 60 arriving, 8 go out and 52 stay. A
        // large one goes straight to the caller's buffer without a copy.
        bool keep = wanted < kKeptCapacity;
        uint8_t* into = keep ? kept_ : bytes + received;
        uint32_t room = keep ? kKeptCapacity : wanted;
        ssize_t n;
        if (tls_) {
            n = tls_->Read(into, room, deadline_);
        } else {
            if (!ArmDeadline(SO_RCVTIMEO, "recv()"))
                return false;
            n = recv(socket_, into, room, 0);
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The socket's timeout ended the call. It is recorded as the deadline's expiry,
            // without a box.
            if (deadline_ != 0 && errno == EAGAIN) {
                timedOut_ = true;
                TraceLine('N', 0, "recv() failed: timeout expired.");
                return false;
            }
            ReportIoFailure("recv() failed.", "Receive failed.\nerrno %d: %s", LastSocketError());
            return false;
        }
        // The peer has closed its side. Whether that is a plain end or a cut message depends on
        // what had arrived, and is settled below the loop.
        if (n == 0)
            break;
        if (keep) {
            keptStart_ = 0;
            keptEnd_ = static_cast<uint32_t>(n);
            received += TakeKept(bytes + received, wanted);
        } else {
            received += static_cast<uint32_t>(n);
        }
    }
    if (received == 0) {
        TraceLine('N', 0, "recv() returned EOF.");
        return false;
    }
    if (TraceOn('N', 3)) {
        // A connect reply carries the session's cancel key: never dumped.
        uint32_t shown = received > kTraceDumpLimit ? kTraceDumpLimit : received;
        // The masking is done on a copy because the caller needs the real bytes. Without memory
        // for the copy there is no dump.
        char* copy = static_cast<char*>(AllocateMemory(shown));
        if (copy) {
            memcpy(copy, bytes, shown);
            MaskCancelKey(copy, shown);
            TraceDump("ClibConnection::Read()", copy, shown);
            FreeMemory(copy);
        }
    }
    if (received < length) {
        TraceLine('N', 0, "recv() failed: Truncation.");
        return false;
    }
    return true;
}

bool ClibConnection::Write(const void* buffer, uint32_t length, uint32_t maskOffset, uint32_t maskLength) {
    if (TraceOn('N', 3)) {
        uint32_t shown = length > kTraceDumpLimit ? kTraceDumpLimit : length;
        // A mask that starts beyond the dumped part hides nothing in it, so the buffer can then be
        // dumped directly.
        bool masked = maskLength > 0 && maskOffset < shown;
        uint8_t* copy = masked ? static_cast<uint8_t*>(AllocateMemory(shown)) : nullptr;
        if (copy) {
            memcpy(copy, buffer, shown);
            // Compared by subtraction so that offset plus length cannot overflow. With 100 bytes
            // shown and the mask at 90, a length of 20 ends at 100 and one of 5 at 95.
            uint32_t end = maskLength > shown - maskOffset ? shown : maskOffset + maskLength;
            memset(copy + maskOffset, '*', end - maskOffset);
            TraceDump("ClibConnection::Write()", copy, shown);
            FreeMemory(copy);
        } else if (!masked) {
            TraceDump("ClibConnection::Write()", buffer, shown);
        }
        // A password frame that cannot be masked is not dumped at all.
    }
    // A send cut short by a signal or by the deadline's timeout goes on
    // with the rest until the deadline has passed.
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t sent = 0;
    while (sent < length) {
        ssize_t n;
        if (tls_) {
            n = tls_->Write(bytes + sent, length - sent, deadline_);
        } else {
            if (!ArmDeadline(SO_SNDTIMEO, "send()"))
                return false;
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
            // could end the application's process.
            n = send(socket_, bytes + sent, length - sent, MSG_NOSIGNAL);
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && deadline_ != 0 && errno == EAGAIN) {
            timedOut_ = true;
            TraceLine('N', 0, "send() failed: timeout expired.");
            return false;
        }
        if (n < 0) {
            ReportIoFailure("send() failed.", "Send failed.\nerrno %d: %s", LastSocketError());
            return false;
        }
        // Treated as a failure, since trying again without progress could loop forever.
        if (n == 0) {
            TraceLine('N', 0, "send() failed: Truncation.");
            return false;
        }
        sent += static_cast<uint32_t>(n);
    }
    return true;
}

bool ClibConnection::ReleaseConnection() {
    TraceLine('N', 2, "ClibConnection::ReleaseConnection");
    // Unlike the destructor, this closes TLS in an orderly way and does not force a reset.
    CloseSocket();
    state_ = kNotStarted;
    return true;
}

void ClibConnection::MarkBroken() {
    // Stops traffic both ways but keeps the descriptor, which CloseSocket or the destructor still
    // has to close.
    if (socket_ != -1)
        shutdown(socket_, SHUT_RDWR);
    // Without this a later Read could still succeed from bytes received before the break.
    keptStart_ = keptEnd_ = 0;
    if (state_ != kNotStarted)
        state_ = kBroken;
}

}  // namespace vordo
