#include "connect/connect.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <odbcinst.h>
#include <sqlext.h>

#include "connect/connection.h"
#include "connect/connection_options.h"
#include "connect/reply_extensions.h"
#include "connect/setting_keys.h"
#include "core/diagnostics.h"
#include "base/trace.h"
#include "exchange/exchange.h"
#include "platform/message_box.h"
#include "wire/little_endian.h"
#include "wire/login_block.h"
#include "wire/messages.h"
#include "exchange/outcome.h"
#include "transport/server_list.h"

namespace vordo {

namespace {

// The data source's Server and Service, unless an earlier step filled them.
void ReadServerAndService(Connection& conn) {
    if (!conn.server[0])
        SQLGetPrivateProfileString(conn.dataSource.Text(), "Server", "unknown", conn.server, sizeof conn.server,
                                   "odbc.ini");
    if (!conn.service[0])
        SQLGetPrivateProfileString(conn.dataSource.Text(), "Service", "vordodbc", conn.service, sizeof conn.service,
                                   "odbc.ini");
    ReadSettingKeys(conn, conn.dataSource.Text(), true);
}

// ReadTimeout in whole seconds; anything but decimal digits sets no limit.
uint32_t ReadTimeoutSeconds(const Connection& conn) {
    const char* text = conn.readTimeoutSetting;
    uint64_t seconds = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || seconds > UINT32_MAX / 10) {
            TraceLine('P', 0, "ReadTimeout=%s is no number of seconds: no read timeout.", text);
            return 0;
        }
        seconds = seconds * 10 + static_cast<uint64_t>(*p - '0');
    }
    return seconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(seconds);
}

// A failure of the login exchange: past the login timeout, or the network.
const Diag& LoginFailure(const Connection& conn, const Diag& otherwise) {
    return conn.transport.TimedOut() ? diag::kLoginTimeout : otherwise;
}

// The version text the application sees, and the extensions in use.
bool TakeServerVersion(Connection& conn, const StringElement& version) {
    Extensions named;
    char key[kCancelKeyDigits + 1];
    uint32_t shown = ReadServerVersion(version.value.Text(), version.value.Length(), named, &key);
    bool off = strcasecmp(conn.extensionsSetting, "no") == 0;
    conn.extensions = off ? Extensions() : named;
    conn.facts.Clear();
    SetCancelKey(conn, conn.extensions.cancel ? key : "");
    memset(key, 0, sizeof key);
    if (TraceOn('P', 2)) {
        char offered[kExtensionsTextSize], used[kExtensionsTextSize];
        ExtensionsText(named, offered, sizeof offered);
        ExtensionsText(conn.extensions, used, sizeof used);
        TraceLine('P', 2, "extensions: offered %s, in use %s%s", offered, used, off ? " (Extensions=No)" : "");
    }
    return conn.serverVersion.SetString(version.value.Text(), static_cast<int32_t>(shown));
}

SQLRETURN Refuse(Connection& conn, const Diag& d, int line) {
    conn.transport.ReleaseConnection();
    conn.connected = false;
    return conn.PushError(SQL_ERROR, d, __FILE_NAME__, line);
}

// The record of a connect that failed before the login block: past the
// login timeout, in the TLS handshake (with its reason), or the network.
SQLRETURN RefuseConnect(Connection& conn) {
    const ClibConnection& link = conn.transport;
    if (link.TimedOut() || (!link.TlsFailure() && !link.TlsNoMemory()))
        return Refuse(conn, LoginFailure(conn, diag::kConnectionFailure), __LINE__);
    if (link.TlsNoMemory())
        return Refuse(conn, diag::kMemory, __LINE__);
    char text[384];
    snprintf(text, sizeof text, "%s: %s", diag::kTlsFailure.text, link.TlsFailure());
    conn.transport.ReleaseConnection();
    conn.connected = false;
    return conn.PushError(SQL_ERROR, diag::kTlsFailure.native, diag::kTlsFailure.state, text, __FILE_NAME__, __LINE__);
}

// How one host's attempt ended: logged in, refused by the server (final:
// the same password goes to no other host), or not reached (the next host
// is tried).
enum class Attempt { kLoggedIn, kRefused, kUnreached };

struct AttemptResult {
    Attempt how;
    SQLRETURN rc;
};

AttemptResult Unreached(SQLRETURN rc) { return {Attempt::kUnreached, rc}; }

// The TCP connect and the login exchange with one host, from the name's
// lookup to the connection options sent after the connect reply, all
// within one login timeout; the records of a failure go to the connection.
AttemptResult LogInToHost(Connection& conn, const ServerAddress& address, const String& password) {
    ConnectRequest request;
    if (!request.SetLogin(conn.serverDataSource, conn.userName, password))
        return {Attempt::kRefused, VORDO_PUSH(conn, SQL_ERROR, diag::kMemory)};

    TlsSettings tls{conn.tls, conn.tlsCaFile};
    if (!conn.transport.InitiateConnection(address.host, address.service, conn.loginTimeout, &tls))
        return Unreached(RefuseConnect(conn));

    char block[kLoginBlockSize];
    BuildLoginBlock(block);
    if (!conn.transport.Write(block, kLoginBlockSize))
        return Unreached(Refuse(conn, LoginFailure(conn, diag::kCommunication), __LINE__));
    uint8_t answer[2];
    if (!conn.transport.Read(answer, sizeof answer))
        return Unreached(Refuse(conn, LoginFailure(conn, diag::kCommunication), __LINE__));
    int16_t refusal = static_cast<int16_t>(LoadU16(answer));
    if (refusal != 0) {
        // Server busy, or a server of another protocol: another may serve.
        conn.transport.ReleaseConnection();
        char text[128];
        snprintf(text, sizeof text, "Unable to connect.\nProtocol failure #%d detected.", refusal);
        ShowMessageBox("VORDODBC: Connect", text);
        return Unreached(conn.PushError(SQL_ERROR, kNativeCommunication, "08S01", text, __FILE_NAME__, __LINE__));
    }

    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, conn.transport);
    if (rc != kReplySuccess && status == STATUS_COMMUNICATION && conn.transport.TimedOut())
        return Unreached(Refuse(conn, diag::kLoginTimeout, __LINE__));
    if (rc == kReplySuccess) {
        conn.connected = true;
        if (!TakeServerVersion(conn, *request.versionElement()))
            return {Attempt::kRefused, Refuse(conn, diag::kMemory, __LINE__)};
        const NativeLengthValuesElement* lengths = request.nativeLengthValues();
        for (int i = 0; i < NL_COUNT; ++i)
            conn.nativeLengths[i] = lengths->values[i];
        conn.nativeLengthsSet = true;
    }
    SQLRETURN result = MapOutcome(conn, request, rc, status);
    if (result != SQL_SUCCESS) {
        conn.transport.ReleaseConnection();
        conn.connected = false;
        // Only an answer of the server is final; a connection lost on the
        // way is an unreachable host.
        return {status == STATUS_COMMUNICATION ? Attempt::kUnreached : Attempt::kRefused, result};
    }
    // What the replies carry from now on, within the same deadline.
    if (!TakeReplyExtensions(conn))
        return Unreached(Refuse(conn, LoginFailure(conn, diag::kCommunication), __LINE__));
    // The options set before the connect go within the same deadline. A
    // refused one is a warning; a connection lost (or past the deadline)
    // on the way is no connection, and its record is the connect's own.
    ErrorData* mark = conn.errors.Tail();
    SQLRETURN options = ApplySetOptions(conn);
    if (conn.TransportBroken()) {
        while (conn.errors.Tail() != mark)
            conn.errors.RemoveAndDelete(conn.errors.Tail());
        return Unreached(Refuse(conn, LoginFailure(conn, diag::kCommunication), __LINE__));
    }
    conn.transport.SetDeadline(0);
    conn.transport.SetReplyTimeout(ReadTimeoutSeconds(conn));
    return {Attempt::kLoggedIn, options};
}

// The list of hosts of conn.server, or false with the record that refuses it.
bool ReadServerList(Connection& conn, ServerList& list, bool& shuffled) {
    const Diag* refused = nullptr;
    switch (list.Parse(conn.server)) {
    case ServerListError::kNone: break;
    case ServerListError::kTooLong: refused = &diag::kServerListTooLong; break;
    case ServerListError::kEmptyEntry: refused = &diag::kServerListEmptyEntry; break;
    case ServerListError::kBadService: refused = &diag::kServerListBadService; break;
    }
    shuffled = strcasecmp(conn.serverOrderSetting, "Random") == 0;
    if (!refused && !shuffled && conn.serverOrderSetting[0] && strcasecmp(conn.serverOrderSetting, "InOrder") != 0)
        refused = &diag::kServerOrderInvalid;
    if (refused)
        VORDO_PUSH(conn, SQL_ERROR, *refused);
    return !refused;
}

// The records of the failed attempts over a list, each naming its host,
// held aside until the connect ends and then put after the last attempt's
// own: SQLError reads the newest first, so they come in the order tried.
class FailedAttempts {
public:
    explicit FailedAttempts(Connection& conn) : conn_(conn) {}
    ~FailedAttempts() {
        while (ErrorData* r = held_.Head())
            conn_.errors.Append(held_.Remove(r));
    }
    void Begin() { mark_ = conn_.errors.Tail(); }
    void Failed(const ServerAddress& address) {
        char suffix[kMaxServerList + 16];
        snprintf(suffix, sizeof suffix, " (server %s:%s)", address.host, address.service);
        ErrorData* front = held_.Head();
        for (ErrorData* r = mark_ ? ErrorList::NextOf(mark_) : conn_.errors.Head(); r;) {
            ErrorData* next = ErrorList::NextOf(r);
            r->text.Concatenate(suffix);
            conn_.errors.Remove(r);
            if (front)
                held_.InsertBefore(front, r);
            else
                held_.Append(r);
            r = next;
        }
    }
    // A later host logged in: the failures are warnings.
    bool Warn() {
        for (ErrorData* r = held_.Head(); r; r = ErrorList::NextOf(r))
            r->state.SetString("01000");
        return held_.Head() != nullptr;
    }

private:
    Connection& conn_;
    ErrorList held_;
    ErrorData* mark_ = nullptr;
};

}  // namespace

SQLRETURN ConnectToServer(Connection& conn, const String& password) {
    if (conn.dataSource.Empty())
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMissingDataSource);
    ReadServerAndService(conn);
    if (!ParseTlsMode(conn.encryptSetting, conn.tls))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kInvalidEncrypt);
    // The texts go into the request before any server is reached, so that
    // one the request cannot carry whole is refused with nothing sent.
    {
        ConnectRequest request;
        if (!request.SetLogin(conn.serverDataSource, conn.userName, password)) {
            auto tooLong = [](const StringElement* e) { return e && e->value.TooLong(); };
            bool refused = tooLong(request.dataSource()) || tooLong(request.userName()) || tooLong(request.password());
            return VORDO_PUSH(conn, SQL_ERROR, refused ? diag::kLoginTextTooLong : diag::kMemory);
        }
    }
    ServerList list;
    bool shuffled = false;
    if (!ReadServerList(conn, list, shuffled))
        return SQL_ERROR;
    memset(&conn.reached, 0, sizeof conn.reached);

    int order[kMaxServers];
    for (int i = 0; i < list.Count(); ++i)
        order[i] = i;
    if (shuffled)
        ShuffleServerOrder(order, list.Count());

    // With one host, its records are those of a single server: no names.
    const bool several = list.Count() > 1;
    FailedAttempts failed(conn);
    AttemptResult result = {Attempt::kUnreached, SQL_ERROR};
    for (int i = 0; i < list.Count(); ++i) {
        ServerAddress& address = conn.reached;
        list.Address(order[i], conn.service, address);
        if (several)
            TraceLine('P', 1, "server %d of %d: %s:%s", i + 1, list.Count(), address.host, address.service);
        failed.Begin();
        result = LogInToHost(conn, address, password);
        if (result.how != Attempt::kUnreached)
            break;
        if (several)
            failed.Failed(address);
    }
    if (several && result.how == Attempt::kLoggedIn)
        TraceLine('P', 1, "server list: logged in to %s:%s", conn.reached.host, conn.reached.service);
    if (result.how != Attempt::kLoggedIn) {
        ForgetCancelKey(conn);
        memset(&conn.reached, 0, sizeof conn.reached);
        return result.rc;
    }
    SQLRETURN rc = result.rc;
    if (failed.Warn() && rc == SQL_SUCCESS)
        rc = SQL_SUCCESS_WITH_INFO;
    return rc;
}

}  // namespace vordo

namespace vordo {

SQLRETURN Connect(Connection& conn, const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID, SQLSMALLINT cbUID,
                  const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    // An open connection is left as it is: a second login would leak it.
    if (conn.connected)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kAlreadyConnected);
    String password;
    if (!conn.dataSource.SetString(reinterpret_cast<const char*>(szDSN), cbDSN) ||
        !conn.serverDataSource.SetString(reinterpret_cast<const char*>(szDSN), cbDSN) ||
        !conn.userName.SetString(reinterpret_cast<const char*>(szUID), cbUID) ||
        !password.SetString(reinterpret_cast<const char*>(szAuthStr), cbAuthStr))
        return VORDO_PUSH(conn, SQL_ERROR, diag::kMemory);
    // No odbc.ini section can have a longer name (the driver manager refuses
    // one before the driver; this is for callers that load it directly).
    if (conn.dataSource.Length() > SQL_MAX_DSN_LENGTH) {
        conn.dataSource.Clear();
        conn.serverDataSource.Clear();
        return VORDO_PUSH(conn, SQL_ERROR, diag::kDataSourceNameTooLong);
    }
    // The data source's own keys decide, not an earlier connection's.
    ForgetSettingKeys(conn);
    return ConnectToServer(conn, password);
}

SQLRETURN Disconnect(Connection& conn) {
    ForgetSettingKeys(conn);
    ForgetCancelKey(conn);
    DisconnectRequest request;
    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, conn.transport);
    if (rc == kReplySuccess && status == STATUS_SERVER) {
        conn.transport.ReleaseConnection();
        conn.connected = false;
        return SQL_SUCCESS;
    }
    // A server that has gone away has ended its session already: the
    // connection is released here, and the warning says it was not told.
    if (conn.connected && status == STATUS_COMMUNICATION) {
        conn.transport.ReleaseConnection();
        conn.connected = false;
        return VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDisconnectError);
    }
    return MapOutcome(conn, request, rc, status);
}

}  // namespace vordo
