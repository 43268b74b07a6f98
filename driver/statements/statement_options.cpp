#include "statements/statement_options.h"

#include <cstring>
#include <memory>
#include <sqlext.h>

#include "core/diagnostics.h"
#include "protocol/messages.h"
#include "protocol/option_requests.h"
#include "statements/lifecycle.h"
#include "statements/statement.h"

namespace vordo {

namespace {

SQLRETURN Push(Statement& stmt, const Diag& d) { return static_cast<SQLRETURN>(VORDO_PUSH(stmt, SQL_ERROR, d)); }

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
    uint32_t value = static_cast<uint32_t>(vParam);
    switch (option) {
    case SQL_KEYSET_SIZE: return Push(stmt, diag::kKeysetCursors);
    case SQL_SIMULATE_CURSOR: return Push(stmt, diag::kSimulatedCursors);
    case SQL_QUERY_TIMEOUT: stmt.queryTimeout = value; return SQL_SUCCESS;
    default: break;
    }
    if (!OptionHasRequest(option))
        return SQL_SUCCESS;  // SQL_ASYNC_ENABLE, SQL_BIND_TYPE and unknown options
    *Field(stmt, option) = value;
    std::unique_ptr<CQMessage> request(CreateOptionRequest(option, value));
    if (!request)
        return Push(stmt, diag::kMemory);
    return StatementExchange(stmt, *request);
}

SQLRETURN GetStmtOption(Statement& stmt, SQLUSMALLINT option, SQLPOINTER pvParam) {
    if (uint32_t* field = Field(stmt, option))
        return Write(pvParam, option, *field);
    switch (option) {
    case SQL_ASYNC_ENABLE: return Write(pvParam, option, SQL_ASYNC_ENABLE_OFF);
    case SQL_BIND_TYPE: return Push(stmt, diag::kExtendedFetch);
    case SQL_KEYSET_SIZE: return Push(stmt, diag::kKeysetCursors);
    case SQL_SIMULATE_CURSOR: return Push(stmt, diag::kSimulatedCursors);
    case SQL_GET_BOOKMARK: return Push(stmt, diag::kBookmarks);
    case SQL_ROW_NUMBER: {
        RowNumberRequest request;
        SQLRETURN rc = StatementExchange(stmt, request);
        if (rc == SQL_SUCCESS)
            Write(pvParam, option, request.rowNumber()->value);
        return rc;
    }
    default: return SQL_SUCCESS;
    }
}

}  // namespace vordo
