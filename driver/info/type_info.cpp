#include "info/type_info.h"

#include "connect/connection.h"
#include "connect/environment.h"
#include "wire/messages.h"
#include "statements/lifecycle.h"
#include "statements/result_columns.h"
#include "statements/statement.h"

namespace vordo {

namespace {

template <class Request>
SQLRETURN AskTypes(Statement& stmt, SQLSMALLINT sqlType) {
    Request request;
    stmt.resultColumns.DeleteAll();
    if (EnumeratedElement* type = request.sqlDataType())
        type->value = sqlType;
    SQLRETURN rc = StatementExchange(stmt, request);
    return DescribeResult(stmt, rc, request.resultSetDescription());
}

// An application of the Unicode driver reads text as wide: with a server
// that lists them, the wide types are in its catalogue.
bool WantsWideTypes(const Statement& stmt) {
    const Connection* conn = stmt.connection;
    return conn && conn->extensions.wideTypes && conn->environment && conn->environment->wideTypes;
}

}  // namespace

SQLRETURN GetTypeInfo(Statement& stmt, SQLSMALLINT sqlType) {
    if (WantsWideTypes(stmt))
        return AskTypes<WideTypeInfoRequest>(stmt, sqlType);
    return AskTypes<TypeInfoRequest>(stmt, sqlType);
}

}  // namespace vordo
