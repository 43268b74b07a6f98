#include "statements/parameters.h"

#include <sqlext.h>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "wire/messages.h"
#include "wire/data_elements.h"
#include "statements/date_time_types.h"
#include "statements/execution.h"
#include "statements/lifecycle.h"
#include "statements/statement.h"
#include "types/bound_parameter.h"
#include "types/parameter_conversion.h"
#include "types/type_names.h"

namespace vordo {

namespace {

// The column size a marker that is not bound is described with.
constexpr SQLULEN kUnboundMarkerSize = 255;

// Character and binary values supplied in pieces are joined; any other
// value is read whole from the last buffer given.
bool Accumulates(const BoundParameter& p) {
    switch (p.fCType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR:
    case SQL_C_BINARY: return true;
    case SQL_C_DEFAULT: return IsCharacterType(p.fSqlType) || IsBinaryType(p.fSqlType);
    default: return false;
    }
}

// The token of the parameter now wanted; its value starts as none (NULL).
SQLRETURN RequestData(Statement& stmt, SQLPOINTER* prgbValue) {
    BoundParameter& p = *stmt.currentParameter;
    if (prgbValue)
        *prgbValue = p.rgbValue;
    p.SetCurrent(nullptr);
    stmt.dataAtExecState = DAE_RECEIVING;
    return SQL_NEED_DATA;
}

// The engine's type of a marker of the prepared text (describe-param):
// SQL_SUCCESS with known set when the server told it; the mapped failure
// of the request otherwise.
SQLRETURN AskServer(Statement& stmt, SQLUSMALLINT ipar, DescribeParamRequest& request, bool& known) {
    known = false;
    if (!stmt.connection || !stmt.connection->extensions.describeParam || ipar == 0 || ipar > stmt.preparedMarkers)
        return SQL_SUCCESS;
    if (request.ConstructionFailed())
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    request.columnNumber()->value = static_cast<int16_t>(ipar);
    SQLRETURN rc = StatementExchange(stmt, request);
    if (rc != SQL_SUCCESS)
        return rc;
    known = request.sqlDataType()->value != 0;
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN BindParameter(Statement& stmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                        SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                        SQLLEN cbValueMax, SQLLEN* pcbValue) {
    fSqlType = NarrowSqlType(DriverDateTimeType(stmt, fSqlType));
    fCType = DriverDateTimeType(stmt, fCType);
    BoundParameter* later = nullptr;
    for (BoundParameter* p = stmt.parameters.Head(); p; p = ParameterList::NextOf(p)) {
        if (p->ipar == ipar) {
            p->Rebind(fCType, pcbValue, rgbValue, cbColDef, fParamType, ibScale, fSqlType, cbValueMax);
            return SQL_SUCCESS;
        }
        if (p->ipar > ipar) {
            later = p;
            break;
        }
    }
    BoundParameter* record =
        new BoundParameter(fCType, pcbValue, rgbValue, ipar, cbColDef, fParamType, ibScale, fSqlType, cbValueMax);
    if (!record)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    if (later)
        stmt.parameters.InsertBefore(later, record);
    else
        stmt.parameters.Append(record);
    return SQL_SUCCESS;
}

SQLRETURN DescribeParam(Statement& stmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                        SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    const BoundParameter* bound = stmt.parameters.Head();
    while (bound && bound->ipar != ipar)
        bound = ParameterList::NextOf(bound);
    // The server is not asked: a marker of the prepared text that is not
    // bound yet is described as text, which every value converts to, so that
    // applications that describe before they bind (Node's odbc, PHP's
    // odbc_prepare) can go on.
    if (!bound && (ipar == 0 || ipar > stmt.preparedMarkers))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kDescribeParamNumber);
    // Where the server knows the engine's type, that is the answer.
    DescribeParamRequest request;
    bool known = false;
    SQLRETURN asked = AskServer(stmt, ipar, request, known);
    if (asked != SQL_SUCCESS)
        return asked;
    if (known) {
        if (pfSqlType)
            *pfSqlType = ApplicationDateTimeType(stmt, static_cast<SQLSMALLINT>(request.sqlDataType()->value));
        if (pcbColDef)
            *pcbColDef = request.precision()->value;
        if (pibScale)
            *pibScale = request.scale()->value;
        if (pfNullable)
            *pfNullable = static_cast<SQLSMALLINT>(request.nullability()->value);
        return SQL_SUCCESS;
    }
    if (pfSqlType)
        *pfSqlType = bound ? ApplicationDateTimeType(stmt, bound->fSqlType) : SQLSMALLINT{SQL_VARCHAR};
    if (pcbColDef)
        *pcbColDef = bound ? bound->cbColDef : kUnboundMarkerSize;
    if (pibScale)
        *pibScale = bound ? bound->ibScale : SQLSMALLINT{0};
    if (pfNullable)
        *pfNullable = SQL_NULLABLE_UNKNOWN;
    return SQL_SUCCESS;
}

SQLRETURN ParamData(Statement& stmt, SQLPOINTER* prgbValue) {
    switch (stmt.dataAtExecState) {
    case DAE_REQUESTED: return RequestData(stmt, prgbValue);
    case DAE_RECEIVING: break;
    default: return VORDO_PUSH(stmt, SQL_ERROR, diag::kSequenceError);
    }
    BoundParameter& p = *stmt.currentParameter;
    if (!ConvertParameter(p, stmt, stmt.connection->nativeLengths))
        return SQL_ERROR;
    ParameterDataList& pending = stmt.pendingParameterSet->List();
    uint32_t appended = pending.Count();
    SQLRETURN rc = AppendConverted(stmt, p);
    if (rc == SQL_SUCCESS)
        rc = AppendParameters(stmt, ParameterList::NextOf(&p));
    if (rc == SQL_NEED_DATA)
        return RequestData(stmt, prgbValue);
    if (rc != SQL_SUCCESS) {
        // The sequence stays open on this parameter; what this call appended
        // goes, so that the next SQLParamData does not send a value twice.
        while (pending.Count() > appended)
            pending.RemoveAndDelete(pending.Tail());
        stmt.currentParameter = &p;
        stmt.dataAtExecState = DAE_RECEIVING;
        return rc;
    }
    return SendExecution(stmt);
}

SQLRETURN PutData(Statement& stmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
    if (stmt.dataAtExecState != DAE_RECEIVING)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kPutDataContext);
    BoundParameter& p = *stmt.currentParameter;
    if (!rgbValue || cbValue == SQL_NULL_DATA) {
        p.SetCurrent(nullptr);
        return SQL_SUCCESS;
    }
    if (cbValue == SQL_DEFAULT_PARAM)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kProcedures);
    if (cbValue < 0 && cbValue != SQL_NTS)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kInvalidArgument);
    if (!Accumulates(p)) {
        p.SetCurrent(rgbValue);
        return SQL_SUCCESS;
    }
    // A wide piece ends at its NUL unit, not at its first zero byte.
    if (cbValue == SQL_NTS && p.fCType == SQL_C_WCHAR)
        cbValue = static_cast<SQLLEN>(WideTextBytes(rgbValue, SIZE_MAX));
    if (!p.Append(rgbValue, cbValue))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    return SQL_SUCCESS;
}

}  // namespace vordo
