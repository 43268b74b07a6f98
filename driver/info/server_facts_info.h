// The information items the server reports (server-facts extension): asked
// for once, at the first SQLGetInfo of such an item, and kept on the
// connection, so that a connection that asks nothing costs nothing.
#pragma once

#include <sql.h>

#include "wire/server_facts.h"

namespace vordo {

class Connection;
struct InfoItem;

// The server's fact for the item into fact: SQL_SUCCESS with found set
// (false when the server reports none, or the connection does not use the
// extension); the mapped failure of the request otherwise.
SQLRETURN ServerFactOf(Connection& conn, const InfoItem& item, FactView& fact, bool& found);

}  // namespace vordo
