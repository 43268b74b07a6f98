#include "statements/execution.h"

#include <sqlext.h>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "core/string.h"
#include "protocol/data_elements.h"
#include "protocol/messages.h"
#include "statements/lifecycle.h"
#include "statements/parameter_markers.h"
#include "statements/result_columns.h"
#include "statements/statement.h"
#include "types/bound_parameter.h"
#include "types/parameter_conversion.h"

namespace vordo {

namespace {

SQLRETURN MemoryFailure(Statement& stmt) { return static_cast<SQLRETURN>(VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory)); }

bool AtExecution(const BoundParameter& p) {
    if (!p.pcbValue)
        return false;
    SQLLEN indicator = *p.pcbValue;
    return indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

bool Ignored(const BoundParameter& p) { return p.pcbValue && *p.pcbValue == SQL_IGNORE; }

// Text copied with the String rules: trailing blanks dropped, null or
// SQL_NULL_DATA empty.
bool SetText(StringElement* element, const SQLCHAR* text, SQLINTEGER length) {
    return element && element->value.SetString(reinterpret_cast<const char*>(text), length);
}

// A text the element refused for its length is refused whole; nothing is sent.
SQLRETURN TextFailure(Statement& stmt, const StringElement* element) {
    if (element && element->value.TooLong())
        return static_cast<SQLRETURN>(VORDO_PUSH(stmt, SQL_ERROR, diag::kStatementTooLong));
    return MemoryFailure(stmt);
}

// Starts an execution: a fresh in-flight request of type Request with an
// empty parameter set.
template <class Request>
Request* OpenExecution(Statement& stmt) {
    stmt.dataAtExecState = DAE_IDLE;
    stmt.DiscardInFlight();
    Request* request = new Request;
    if (!request)
        return nullptr;
    stmt.inFlight = request;
    ParameterDataSetElement* set = request->ConstructionFailed() ? nullptr : request->parameterDataSetElement();
    if (!set)
        return nullptr;
    request->SetStatementId(stmt.serverId);
    set->SetList(nullptr);
    stmt.pendingParameterSet = set;
    return request;
}

SQLRETURN RunExecution(Statement& stmt) {
    SQLRETURN rc = AppendParameters(stmt, stmt.parameters.Head());
    if (rc != SQL_SUCCESS)
        return rc;
    return SendExecution(stmt);
}

}  // namespace

SQLRETURN AppendConverted(Statement& stmt, BoundParameter& p) {
    ParameterDataElement* element = new ParameterDataElement;
    if (!element)
        return MemoryFailure(stmt);
    if (!element->Set(p.ipar, p.fSqlType, p.convertedValue, p.convertedLength, p.convertedNull)) {
        delete element;
        return MemoryFailure(stmt);
    }
    stmt.pendingParameterSet->List().Append(element);
    return SQL_SUCCESS;
}

SQLRETURN AppendParameters(Statement& stmt, BoundParameter* first) {
    for (BoundParameter* p = first; p; p = ParameterList::NextOf(p)) {
        if (Ignored(*p))
            continue;
        if (AtExecution(*p)) {
            stmt.currentParameter = p;
            stmt.dataAtExecState = DAE_REQUESTED;
            return SQL_NEED_DATA;
        }
        // Each execution reads the bound buffer again, whatever an earlier
        // NULL or data-at-execution sequence left as the current value.
        p->SetCurrent(p->rgbValue);
        if (!ConvertParameter(*p, stmt, stmt.connection->nativeLengths))
            return SQL_ERROR;
        SQLRETURN rc = AppendConverted(stmt, *p);
        if (rc != SQL_SUCCESS)
            return rc;
    }
    return SQL_SUCCESS;
}

SQLRETURN SendExecution(Statement& stmt) {
    CQMessage* request = stmt.inFlight;
    SQLRETURN rc = StatementExchange(stmt, *request);
    if (request->ReturnsDescription())
        rc = DescribeResult(stmt, rc, request->resultSetDescription());
    stmt.DiscardInFlight();
    stmt.dataAtExecState = DAE_IDLE;
    return rc;
}

SQLRETURN Prepare(Statement& stmt, const SQLCHAR* text, SQLINTEGER length) {
    String sql;
    if (!sql.SetString(reinterpret_cast<const char*>(text), length))
        return MemoryFailure(stmt);
    stmt.resultColumns.DeleteAll();
    stmt.preparedMarkers = 0;
    PrepareRequest request;
    if (request.ConstructionFailed())
        return MemoryFailure(stmt);
    if (!request.statement()->value.SetString(sql))
        return TextFailure(stmt, request.statement());
    SQLRETURN rc = DescribeResult(stmt, StatementExchange(stmt, request), request.resultSetDescription());
    if (SQL_SUCCEEDED(rc))
        stmt.preparedMarkers = CountParameterMarkers(sql.Text(), sql.Length());
    return rc;
}

SQLRETURN Execute(Statement& stmt) {
    if (!OpenExecution<ExecuteRequest>(stmt)) {
        stmt.DiscardInFlight();
        return MemoryFailure(stmt);
    }
    return RunExecution(stmt);
}

SQLRETURN ExecDirect(Statement& stmt, const SQLCHAR* text, SQLINTEGER length) {
    stmt.resultColumns.DeleteAll();
    stmt.preparedMarkers = 0;
    ExecDirectRequest* request = OpenExecution<ExecDirectRequest>(stmt);
    if (!request || !SetText(request->statement(), text, length)) {
        SQLRETURN rc = TextFailure(stmt, request ? request->statement() : nullptr);
        stmt.DiscardInFlight();
        return rc;
    }
    return RunExecution(stmt);
}

SQLRETURN NumParams(Statement& stmt, SQLSMALLINT* pcpar) {
    // The bindings when there are any; before the first, the markers, which
    // is what applications that bind by the count need.
    uint32_t bound = stmt.parameters.Count();
    if (pcpar)
        *pcpar = static_cast<SQLSMALLINT>(bound > 0 ? bound : stmt.preparedMarkers);
    return SQL_SUCCESS;
}

SQLRETURN NativeSql(Connection& conn, const SQLCHAR* text, SQLINTEGER length) {
    String sql;
    if (!sql.SetString(reinterpret_cast<const char*>(text), length))
        return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kMemory));
    return static_cast<SQLRETURN>(VORDO_PUSH(conn, SQL_ERROR, diag::kNativeSqlNotImplemented));
}

}  // namespace vordo
