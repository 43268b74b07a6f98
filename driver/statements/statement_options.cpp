#include "statements/statement_options.h"

#include <cstring>
#include <memory>
#include <sqlext.h>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "wire/messages.h"
#include "exchange/option_requests.h"
#include "statements/lifecycle.h"
#include "statements/statement.h"

namespace vordo {

namespace {

// The recorded field of an option the statement keeps, or null.
uint32_t* Field(Statement& stmt, SQLUSMALLINT option) {
    switch (option) {
    case SQL_QUERY_TIMEOUT: return &stmt.queryTimeout;
    case SQL_MAX_ROWS: return &stmt.maxRows;
    case SQL_NOSCAN: return &stmt.noscan;
    case SQL_MAX_LENGTH: return &stmt.maxLength;
    case SQL_CURSOR_TYPE: return &stmt.cursorType;
    case SQL_CONCURRENCY: return &stmt.concurrency;
    case SQL_ROWSET_SIZE: return &stmt.rowsetSize;
    case SQL_RETRIEVE_DATA: return &stmt.retrieveData;
    case SQL_USE_BOOKMARKS: return &stmt.bookmarkOption;
    default: return nullptr;
    }
}

// Length-like options are SQLULEN on 64-bit platforms; the others 32 bits.
bool IsWide(SQLUSMALLINT option) {
    return option == SQL_MAX_LENGTH || option == SQL_MAX_ROWS || option == SQL_ROWSET_SIZE;
}

SQLRETURN Changed(Statement& stmt) { return VORDO_PUSH(stmt, SQL_SUCCESS_WITH_INFO, diag::kOptionValueChanged); }

// The wire carries 32 bits: a larger count becomes the largest it can carry.
uint32_t Narrowed(SQLUSMALLINT option, SQLULEN value) {
    if (IsWide(option) && value > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// The value a statement runs with: its cursors are forward-only and
// read-only whatever the server accepts.
uint32_t Served(SQLUSMALLINT option, uint32_t value) {
    switch (option) {
    case SQL_CURSOR_TYPE: return SQL_CURSOR_FORWARD_ONLY;
    case SQL_CONCURRENCY: return SQL_CONCUR_READ_ONLY;
    default: return value;
    }
}

SQLRETURN Write(SQLPOINTER out, SQLUSMALLINT option, uint32_t value) {
    if (!out)
        return SQL_SUCCESS;
    if (IsWide(option)) {
        SQLULEN wide = value;
        memcpy(out, &wide, sizeof wide);
    } else {
        memcpy(out, &value, sizeof value);
    }
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN SetStmtOption(Statement& stmt, SQLUSMALLINT option, SQLULEN vParam) {
    switch (option) {
    case SQL_KEYSET_SIZE: return VORDO_PUSH(stmt, SQL_ERROR, diag::kKeysetCursors);
    case SQL_SIMULATE_CURSOR: return VORDO_PUSH(stmt, SQL_ERROR, diag::kSimulatedCursors);
    // A server without query-timeout does not end a statement that runs
    // too long: no limit is what the statement gets. With it, the value
    // goes to the server before the next execution.
    case SQL_QUERY_TIMEOUT:
        if (stmt.connection->extensions.queryTimeout) {
            stmt.queryTimeout = Narrowed(option, vParam);
            return SQL_SUCCESS;
        }
        stmt.queryTimeout = 0;
        return vParam ? Changed(stmt) : SQL_SUCCESS;
    // Every call runs to its end before it returns.
    case SQL_ASYNC_ENABLE: return vParam != SQL_ASYNC_ENABLE_OFF ? Changed(stmt) : SQL_SUCCESS;
    case SQL_BIND_TYPE: stmt.bindType = vParam; return SQL_SUCCESS;
    default: break;
    }
    if (!OptionHasRequest(option))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kOptionOutOfRange);  // read-only and unknown options
    uint32_t value = Narrowed(option, vParam);
    std::unique_ptr<CQMessage> request(CreateOptionRequest(option, value));
    if (!request)
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    SQLRETURN rc = StatementExchange(stmt, *request);
    // A refused value is not in effect: the option keeps the one it had.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        return rc;
    uint32_t used = Served(option, value);
    *Field(stmt, option) = used;
    // The server says so itself when it serves another value; the driver
    // does when it substitutes one on its own.
    if (rc == SQL_SUCCESS && (used != value || value != vParam))
        return Changed(stmt);
    return rc;
}

SQLRETURN SendQueryTimeout(Statement& stmt) {
    if (!stmt.connection->extensions.queryTimeout || stmt.queryTimeout == stmt.serverQueryTimeout)
        return SQL_SUCCESS;
    QueryTimeoutRequest request;
    if (request.ConstructionFailed())
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    request.queryTimeout()->value = stmt.queryTimeout;
    SQLRETURN rc = StatementExchange(stmt, request);
    if (rc == SQL_SUCCESS)
        stmt.serverQueryTimeout = stmt.queryTimeout;
    return rc == SQL_SUCCESS ? SQL_SUCCESS : SQL_ERROR;
}

SQLRETURN GetStmtOption(Statement& stmt, SQLUSMALLINT option, SQLPOINTER pvParam) {
    if (uint32_t* field = Field(stmt, option))
        return Write(pvParam, option, *field);
    switch (option) {
    case SQL_ASYNC_ENABLE: return Write(pvParam, option, SQL_ASYNC_ENABLE_OFF);
    case SQL_BIND_TYPE: return Write(pvParam, option, static_cast<uint32_t>(stmt.bindType));
    case SQL_KEYSET_SIZE: return VORDO_PUSH(stmt, SQL_ERROR, diag::kKeysetCursors);
    case SQL_SIMULATE_CURSOR: return VORDO_PUSH(stmt, SQL_ERROR, diag::kSimulatedCursors);
    case SQL_GET_BOOKMARK: return VORDO_PUSH(stmt, SQL_ERROR, diag::kBookmarks);
    case SQL_ROW_NUMBER: {
        uint32_t local = 0;
        if (stmt.cursor.RowNumber(&local))
            return Write(pvParam, option, local);
        RowNumberRequest request;
        SQLRETURN rc = StatementExchange(stmt, request);
        if (rc == SQL_SUCCESS)
            Write(pvParam, option, request.rowNumber()->value);
        return rc;
    }
    default: return VORDO_PUSH(stmt, SQL_ERROR, diag::kOptionOutOfRange);
    }
}

}  // namespace vordo
