// Connecting and disconnecting.
#pragma once

#include <sql.h>

#include "core/string.h"

namespace vordo {

class Connection;

// The connect procedure shared by SQLConnect, SQLDriverConnect and
// SQLBrowseConnect: TCP connection, login block, connect request.
SQLRETURN ConnectToServer(Connection& conn, const String& password);

}  // namespace vordo
