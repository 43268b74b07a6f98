/*
 * Puts the wanted SQL type into a request, exchanges it and hands the return code and the
 * request's result set description to DescribeResult.
 */
#include "info/type_info.h"

#include "protocol/messages.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"

namespace vordo {

SQLRETURN GetTypeInfo(Statement& stmt, SQLSMALLINT sqlType) {
    TypeInfoRequest request;
    stmt.resultColumns.DeleteAll();
    if (EnumeratedElement* type = request.sqlDataType())
        type->value = sqlType;
    SQLRETURN rc = StatementExchange(stmt, request);
    return DescribeResult(stmt, rc, request.resultSetDescription());
}

}  // namespace vordo
