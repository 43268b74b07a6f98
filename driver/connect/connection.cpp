#include "connect/connection.h"

#include <cstring>

#include "protocol/outcome.h"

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
}

int MapOutcome(Connection& connection, int32_t returnCode, int status) {
    return MapOutcome(connection, &connection.transport, 0, returnCode, status);
}

}  // namespace vordo
