#include "connect/connection.h"

#include <cstring>

#include "statements/statement.h"

namespace vordo {

Connection::~Connection() {
    dataSource.Clear();
    serverDataSource.Clear();
    userName.Clear();
    serverVersion.Clear();
    currentQualifier.Clear();
    statements.DeleteAll();
    errors.DeleteAll();
    // Nothing secret outlives the object.
    memset(password, 0, sizeof password);
}

}  // namespace vordo
