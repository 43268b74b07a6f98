// SQLGetInfo: the item stage produces an item's value into a result holder,
// the copy stage moves it into the application's buffer by the item's class.
#pragma once

#include <sql.h>

namespace vordo {

class Connection;

SQLRETURN GetInfo(Connection& conn, SQLUSMALLINT infoType, SQLPOINTER infoValue, SQLSMALLINT infoValueMax,
                  SQLSMALLINT* infoLength);

}  // namespace vordo
