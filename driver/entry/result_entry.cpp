// Exported entry points of result description and fetching.
#include "entry/entry.h"

#include "core/diagnostics.h"
#include "statements/fetch.h"
#include "statements/result_description.h"
#include "statements/statement.h"

using namespace vordo;

namespace {

// The entry lines of SQLBindCol and SQLGetData.
auto ColumnEntry(const char* name, SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue,
                 SQLLEN cbValueMax) {
    // Captured by value because the closure is run after this function has returned. The name is
    // copied as a pointer only, so callers pass a string literal.
    return [=] {
        TraceLine('A', 2, "%s: hstmt=0x%08lx, icol=%u", name, Hex(hstmt), icol);
        // The buffer is traced as an address and its contents are not read: for an output buffer
        // they mean nothing yet. The cast makes the length match %ld whatever type SQLLEN is.
        TraceLine('A', 2, " fCType=%d, rgbValue=%p, cbValueMax=%ld", fCType, rgbValue, static_cast<long>(cbValueMax));
    };
}

// Refuses a function the driver does not offer. It still goes through ApiCall, so the handle is
// resolved as for any other function and the record lands on the statement, where SQLError finds
// it. The diagnostic is captured by reference and has to last for the call.
SQLRETURN NotImplemented(SQLHSTMT hstmt, const char* name, const Diag& d) {
    // The name is passed as an argument to %s and not as the format itself, so its characters are
    // never taken for conversions.
    return ApiCall<Statement>(hstmt, Entry("%s", name),
                              [&](Statement& stmt) { return VORDO_PUSH(stmt, SQL_ERROR, d); });
}

}  // namespace

extern "C" {

SQLRETURN SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol) {
    return ApiCall<Statement>(hstmt, Entry("SQLNumResultCols"),
                              [&](Statement& stmt) { return NumResultCols(stmt, pccol); });
}

SQLRETURN SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName, SQLSMALLINT cbColNameMax,
                         SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale,
                         SQLSMALLINT* pfNullable) {
    return ApiCall<Statement>(hstmt, Entry("SQLDescribeCol"), [&](Statement& stmt) {
        return DescribeCol(stmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable);
    });
}

SQLRETURN SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                           SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
    // Under ODBC fDescType decides where the answer goes: character attributes to rgbDesc with
    // their length in pcbDesc, numeric ones to pfDesc.
    return ApiCall<Statement>(hstmt, Entry("SQLColAttributes"), [&](Statement& stmt) {
        return ColAttributes(stmt, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
    });
}

SQLRETURN SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                     SQLLEN* pcbValue) {
    // Under ODBC the buffers bound here are filled by later fetches, so the application must keep
    // them valid until the column is unbound or bound anew.
    return ApiCall<Statement>(
        hstmt, ColumnEntry("SQLBindCol", hstmt, icol, fCType, rgbValue, cbValueMax),
        [&](Statement& stmt) { return BindCol(stmt, icol, fCType, rgbValue, cbValueMax, pcbValue); });
}

SQLRETURN SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                     SQLLEN* pcbValue) {
    // Shares its entry lines with SQLBindCol but delivers data at once, from the current row into
    // the caller's buffers.
    return ApiCall<Statement>(
        hstmt, ColumnEntry("SQLGetData", hstmt, icol, fCType, rgbValue, cbValueMax),
        [&](Statement& stmt) { return GetData(stmt, icol, fCType, rgbValue, cbValueMax, pcbValue); });
}

SQLRETURN SQLRowCount(SQLHSTMT hstmt, SQLLEN* pcrow) {
    return ApiCall<Statement>(hstmt, Entry("SQLRowCount"), [&](Statement& stmt) { return RowCount(stmt, pcrow); });
}

SQLRETURN SQLMoreResults(SQLHSTMT hstmt) {
    return ApiCall<Statement>(hstmt, Entry("SQLMoreResults"), [](Statement& stmt) { return MoreResults(stmt); });
}

SQLRETURN SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) {
    // Only the handle is used; the other parameters stay unnamed because the refusal does not
    // depend on them.
    return NotImplemented(hstmt, "SQLSetPos", diag::kSetPosNotImplemented);
}

// irow matters only to the directions a forward-only cursor refuses.
SQLRETURN SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN, SQLULEN* pcrow,
                           SQLUSMALLINT* rgfRowStatus) {
    return ApiCall<Statement>(hstmt, Entry("SQLExtendedFetch"),
                              [&](Statement& stmt) { return ExtendedFetch(stmt, fFetchType, pcrow, rgfRowStatus); });
}

}  // extern "C"
