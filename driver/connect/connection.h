// Connection: the object behind an HDBC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/call_lock.h"
#include "core/error_data.h"
#include "base/list.h"
#include "base/string.h"
#include "transport/clib_connection.h"
#include "wire/extensions.h"
#include "wire/native_lengths.h"
#include "transport/server_list.h"
#include "wire/server_facts.h"

namespace vordo {

// The longest user name or password a connection string may carry.
constexpr size_t kMaxLoginText = 255;

class CQMessage;
class Environment;
class Statement;

using StatementList = TypedList<Statement>;

class Connection : public HandleObject {
public:
    static constexpr HandleKind kHandleKind = HandleKind::Connection;

    ClibConnection transport;
    StatementList statements;
    uint32_t accessMode = 0;  // SQL_MODE_READ_WRITE
    uint32_t autocommit = 1;  // SQL_AUTOCOMMIT_ON
    uint32_t useBookmarks = 0;
    uint64_t bindType = 0;     // SQL_BIND_BY_COLUMN
    uint32_t concurrency = 1;  // SQL_CONCUR_READ_ONLY
    uint32_t cursorType = 0;   // SQL_CURSOR_FORWARD_ONLY
    String dataSource;
    uintptr_t quietMode = 0;  // a window handle: pointer-wide
    Environment* environment = nullptr;
    CallLock callLock;  // of this connection and its statements
    uint32_t loginTimeout = 15;
    uint32_t maxLength = 0;
    uint32_t maxRows = 0;
    uint16_t nativeLengths[NL_COUNT] = {};
    bool nativeLengthsSet = false;
    uint32_t noscan = 0;
    uint32_t queryTimeout = 0;
    uint32_t retrieveData = 1;  // SQL_RD_ON
    uint32_t rowsetSize = 1;
    uint32_t txnIsolation = 8;  // SQL_TXN_SERIALIZABLE
    String serverDataSource;
    String userName;
    String serverVersion;  // as the application sees it: without the extensions
    // The extensions the server named at connect and this connection uses.
    Extensions extensions;
    // What the server reported of itself (server-facts), once asked.
    ServerFactList facts;
    // The server session's cancel key while cancel is in use, else empty.
    char cancelKey[kCancelKeyDigits + 1] = {};
    // The data source key or keyword Extensions: "No" turns them all off.
    char extensionsSetting[8] = {};
    // The data source key or keyword ReadTimeout: seconds each reply may
    // take once logged in; empty or 0 for no limit.
    char readTimeoutSetting[12] = {};
    // The data source key or keyword ServerOrder: InOrder (or empty) tries
    // the Server list as written, Random in a shuffled order.
    char serverOrderSetting[12] = {};
    // The data source keys or keywords Encrypt (No, Yes or Verify; empty
    // is No) and TLSCAFile; tls is what the last connect made of them, for
    // the cancel connection to use the same.
    char encryptSetting[16] = {};
    char tlsCaFile[512] = {};
    TlsMode tls = TlsMode::kOff;
    String currentQualifier;
    char driverName[64] = {};
    // The Server key: one host or a list; room for one character more
    // than a list may hold, so that a longer one is seen and refused.
    char server[kMaxServerList + 2] = {};
    char service[kServiceSize] = {};
    // The host of the list this connection reached (SQL_SERVER_NAME, the
    // cancel connection); fixed while connected.
    ServerAddress reached = {};
    // Room for kMaxLoginText bytes and one more, so that a longer value is
    // seen and refused rather than cut into another name or password.
    char user[kMaxLoginText + 2] = {};
    char password[kMaxLoginText + 2] = {};
    bool askPassword = false;  // flags bit 0
    bool connected = false;    // flags bit 1
    // The server-applied options the application has set (access mode,
    // autocommit, isolation): sent again at every connect, since a new
    // server session starts from its own defaults.
    uint8_t setOptions = 0;

    // Open to a server that has gone away (a request failed in the
    // transport): what needs the server fails, what releases things is done
    // here alone.
    bool TransportBroken() const { return connected && transport.State() == ClibConnection::kBroken; }

    // Destroys, in order, the strings, the statements, the records and the
    // transport, as the members' reverse declaration order does.
    ~Connection() override;
};

// The key is read by SQLCancel from another thread without the call lock,
// so it changes only under the handle table's mutex. Forgetting wipes it:
// it is worth nothing after its session and shown nowhere.
void SetCancelKey(Connection& connection, const char* key);
inline void ForgetCancelKey(Connection& connection) { SetCancelKey(connection, ""); }

// The outcome of the exchange of request on the connection's transport:
// records go to the connection; the error request carries statement id 0.
SQLRETURN MapOutcome(Connection& connection, const CQMessage& request, int32_t returnCode, int status);

}  // namespace vordo
