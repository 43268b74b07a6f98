#include "connect/connect.h"

#include <cstdio>
#include <cstring>
#include <odbcinst.h>
#include <sqlext.h>

#include "connect/connection.h"
#include "connect/connection_options.h"
#include "core/diagnostics.h"
#include "core/trace.h"
#include "platform/message_box.h"
#include "protocol/little_endian.h"
#include "protocol/login_block.h"
#include "protocol/messages.h"
#include "protocol/outcome.h"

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
    if (!conn.extensionsSetting[0])
        SQLGetPrivateProfileString(conn.dataSource.Text(), "Extensions", "Yes", conn.extensionsSetting,
                                   sizeof conn.extensionsSetting, "odbc.ini");
    if (!conn.readTimeoutSetting[0])
        SQLGetPrivateProfileString(conn.dataSource.Text(), "ReadTimeout", "0", conn.readTimeoutSetting,
                                   sizeof conn.readTimeoutSetting, "odbc.ini");
    if (!conn.encryptSetting[0])
        SQLGetPrivateProfileString(conn.dataSource.Text(), "Encrypt", "No", conn.encryptSetting,
                                   sizeof conn.encryptSetting, "odbc.ini");
    if (!conn.tlsCaFile[0])
        SQLGetPrivateProfileString(conn.dataSource.Text(), "TLSCAFile", "", conn.tlsCaFile, sizeof conn.tlsCaFile,
                                   "odbc.ini");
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
        char offered[160], used[160];
        ExtensionsText(named, offered, sizeof offered);
        ExtensionsText(conn.extensions, used, sizeof used);
        TraceLine('P', 2, "extensions: offered %s, in use %s%s", offered, used, off ? " (Extensions=No)" : "");
    }
    return conn.serverVersion.SetString(version.value.Text(), static_cast<int32_t>(shown));
}

SQLRETURN Refuse(Connection& conn, const Diag& d, int line) {
    conn.transport.ReleaseConnection();
    conn.connected = false;
    return static_cast<SQLRETURN>(conn.PushError(SQL_ERROR, d, __FILE_NAME__, line));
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
    return static_cast<SQLRETURN>(
        conn.PushError(SQL_ERROR, diag::kTlsFailure.native, diag::kTlsFailure.state, text, __FILE_NAME__, __LINE__));
}

}  // namespace

SQLRETURN ConnectToServer(Connection& conn, const String& password) {
    ConnectRequest request;
    if (conn.dataSource.Empty())
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kMissingDataSource));
    ReadServerAndService(conn);
    if (!ParseTlsMode(conn.encryptSetting, conn.tls))
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kInvalidEncrypt));
    // The texts go into the request before the server is reached, so that
    // one the request cannot carry whole is refused with nothing sent.
    if (!request.SetLogin(conn.serverDataSource, conn.userName, password)) {
        auto tooLong = [](const StringElement* e) { return e && e->value.TooLong(); };
        bool refused = tooLong(request.dataSource()) || tooLong(request.userName()) || tooLong(request.password());
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, refused ? diag::kLoginTextTooLong : diag::kMemory));
    }

    // The login timeout bounds the TCP connect and the whole login
    // exchange, up to the connect reply.
    TlsSettings tls{conn.tls, conn.tlsCaFile};
    if (!conn.transport.InitiateConnection(conn.server, conn.service, conn.loginTimeout, &tls))
        return RefuseConnect(conn);

    char block[kLoginBlockSize];
    BuildLoginBlock(block);
    if (!conn.transport.Write(block, kLoginBlockSize))
        return Refuse(conn, LoginFailure(conn, diag::kCommunication), __LINE__);
    uint8_t answer[2];
    if (!conn.transport.Read(answer, sizeof answer))
        return Refuse(conn, LoginFailure(conn, diag::kCommunication), __LINE__);
    int16_t refusal = static_cast<int16_t>(LoadU16(answer));
    if (refusal != 0) {
        conn.transport.ReleaseConnection();
        char text[128];
        snprintf(text, sizeof text, "Unable to connect.\nProtocol failure #%d detected.", refusal);
        ShowMessageBox("VORDODBC: Connect", text);
        return static_cast<SQLRETURN>(
            conn.PushError(SQL_ERROR, kNativeCommunication, "08S01", text, __FILE_NAME__, __LINE__));
    }

    int status = STATUS_INTERNAL;
    int32_t rc = request.Exchange(status, conn.transport);
    if (rc != kReplySuccess && status == STATUS_COMMUNICATION && conn.transport.TimedOut())
        return Refuse(conn, diag::kLoginTimeout, __LINE__);
    conn.transport.SetDeadline(0);
    conn.transport.SetReplyTimeout(ReadTimeoutSeconds(conn));
    if (rc == kReplySuccess) {
        conn.connected = true;
        if (!TakeServerVersion(conn, *request.versionElement()))
            return Refuse(conn, diag::kMemory, __LINE__);
        const NativeLengthValuesElement* lengths = request.nativeLengthValues();
        for (int i = 0; i < NL_COUNT; ++i)
            conn.nativeLengths[i] = lengths->values[i];
        conn.nativeLengthsSet = true;
    }
    SQLRETURN result = static_cast<SQLRETURN>(MapOutcome(conn, rc, status));
    if (result != SQL_SUCCESS) {
        conn.transport.ReleaseConnection();
        conn.connected = false;
        return result;
    }
    return ApplySetOptions(conn);
}

}  // namespace vordo

namespace vordo {

SQLRETURN Connect(Connection& conn, const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID, SQLSMALLINT cbUID,
                  const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
    // An open connection is left as it is: a second login would leak it.
    if (conn.connected)
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kAlreadyConnected));
    String password;
    if (!conn.dataSource.SetString(reinterpret_cast<const char*>(szDSN), cbDSN) ||
        !conn.serverDataSource.SetString(reinterpret_cast<const char*>(szDSN), cbDSN) ||
        !conn.userName.SetString(reinterpret_cast<const char*>(szUID), cbUID) ||
        !password.SetString(reinterpret_cast<const char*>(szAuthStr), cbAuthStr))
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kMemory));
    // No odbc.ini section can have a longer name (the driver manager refuses
    // one before the driver; this is for callers that load it directly).
    if (conn.dataSource.Length() > SQL_MAX_DSN_LENGTH) {
        conn.dataSource.Clear();
        conn.serverDataSource.Clear();
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kDataSourceNameTooLong));
    }
    // The data source's own keys decide, not an earlier connection's.
    conn.extensionsSetting[0] = '\0';
    conn.readTimeoutSetting[0] = '\0';
    conn.encryptSetting[0] = '\0';
    conn.tlsCaFile[0] = '\0';
    return ConnectToServer(conn, password);
}

SQLRETURN Disconnect(Connection& conn) {
    conn.extensionsSetting[0] = '\0';
    conn.readTimeoutSetting[0] = '\0';
    conn.encryptSetting[0] = '\0';
    conn.tlsCaFile[0] = '\0';
    ForgetCancelKey(conn);
    DisconnectRequest request;
    int status = STATUS_INTERNAL;
    int32_t rc = request.Exchange(status, conn.transport);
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
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_SUCCESS_WITH_INFO, diag::kDisconnectError));
    }
    return static_cast<SQLRETURN>(MapOutcome(conn, rc, status));
}

}  // namespace vordo
