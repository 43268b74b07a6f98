#include "connect/connection.h"

#include <cstring>
#include <mutex>

#include "core/handle_table.h"
#include "wire/message.h"
#include "exchange/outcome.h"

namespace vordo {

Connection::~Connection() {
    dataSource.Clear();
    serverDataSource.Clear();
    userName.Clear();
    serverVersion.Clear();
    currentQualifier.Clear();
    // Each statement dies through its virtual destructor and leaves the
    // handle table itself (HandleObject), so no statement code is needed here.
    statements.DeleteAll();
    errors.DeleteAll();
    // Nothing secret outlives the object.
    memset(password, 0, sizeof password);
    memset(cancelKey, 0, sizeof cancelKey);
}

void SetCancelKey(Connection& connection, const char* key) {
    std::lock_guard<std::mutex> registry(RegistryMutex());
    memset(connection.cancelKey, 0, sizeof connection.cancelKey);
    size_t n = strlen(key);
    if (n == kCancelKeyDigits)
        memcpy(connection.cancelKey, key, n);
}

SQLRETURN MapOutcome(Connection& connection, const CQMessage& request, int32_t returnCode, int status) {
    if (status == STATUS_SERVER)
        QueueNotices(connection, request);
    return MapOutcome(connection, &connection.transport, 0, request.MessageCode(), returnCode, status);
}

}  // namespace vordo
