#include "statements/date_time_types.h"

#include <sqlext.h>

#include "connect/connection.h"
#include "connect/environment.h"
#include "statements/statement.h"

namespace vordo {

namespace {

bool Odbc3DateTimes(const Statement& stmt) {
    return stmt.connection && stmt.connection->environment && stmt.connection->environment->odbc3DateTimes;
}

}  // namespace

SQLSMALLINT DriverDateTimeType(const Statement& stmt, SQLSMALLINT type) {
    if (!Odbc3DateTimes(stmt))
        return type;
    switch (type) {
    case SQL_TYPE_DATE: return SQL_DATE;
    case SQL_TYPE_TIME: return SQL_TIME;
    case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
    default: return type;
    }
}

SQLSMALLINT ApplicationDateTimeType(const Statement& stmt, SQLSMALLINT type) {
    if (!Odbc3DateTimes(stmt))
        return type;
    switch (type) {
    case SQL_DATE: return SQL_TYPE_DATE;
    case SQL_TIME: return SQL_TYPE_TIME;
    case SQL_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
    default: return type;
    }
}

}  // namespace vordo
