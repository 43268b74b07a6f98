// Connecting and disconnecting.
#pragma once

#include <sql.h>

#include "base/string.h"

namespace vordo {

class Connection;

// The connect procedure shared by SQLConnect, SQLDriverConnect and
// SQLBrowseConnect: TCP connection, login block, connect request.
SQLRETURN ConnectToServer(Connection& conn, const String& password);

SQLRETURN Connect(Connection& conn, const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID, SQLSMALLINT cbUID,
                  const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr);
SQLRETURN Disconnect(Connection& conn);

}  // namespace vordo
