#include "statements/cancel.h"

#include <cstring>
#include <mutex>

#include "connect/connection.h"
#include "core/handle_table.h"
#include "exchange/cancel_request.h"
#include "statements/statement.h"

namespace vordo {

bool CancelRunningCall(const void* hstmt) {
    // The host this connection reached: the session to cancel is there.
    ServerAddress reached;
    char key[kCancelKeyDigits + 1];
    char caFile[sizeof Connection::tlsCaFile];
    TlsSettings tls;
    uint32_t timeout;
    uint32_t statementId;
    {
        // Under the table's mutex the statement cannot be freed; what is
        // read of it is fixed while a call of it runs and the key is set.
        std::lock_guard<std::mutex> registry(RegistryMutex());
        HandleObject* found = FindRegistered(hstmt, HandleKind::Statement);
        if (!found || !found->lock || found->lock->running.load(std::memory_order_acquire) != found)
            return false;
        const Connection* conn = static_cast<Statement*>(found)->connection;
        if (!conn || !conn->cancelKey[0])
            return false;
        memcpy(&reached, &conn->reached, sizeof reached);
        memcpy(key, conn->cancelKey, sizeof key);
        memcpy(caFile, conn->tlsCaFile, sizeof caFile);
        tls = TlsSettings{conn->tls, caFile};
        timeout = conn->loginTimeout;
        statementId = static_cast<Statement*>(found)->serverId;
    }
    bool sent = SendCancelRequest(reached.host, reached.service, timeout, tls, key, statementId);
    memset(key, 0, sizeof key);
    return sent;
}

}  // namespace vordo
