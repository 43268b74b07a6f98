#include "statements/lifecycle.h"

#include <sqlext.h>

#include <memory>

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "core/text_copy.h"
#include "base/trace.h"
#include "exchange/exchange.h"
#include "wire/messages.h"
#include "exchange/outcome.h"
#include "statements/statement.h"
#include "types/typed_value.h"

namespace vordo {

namespace {

// A refused server allocation leaves its record on the statement being
// built; the application can only read it on the connection.
void MoveRecords(Statement& from, Connection& to) {
    // Each record is unlinked before it is appended, so Head() moves on and the record outlives
    // the statement deleted afterwards.
    while (ErrorData* record = from.errors.Head()) {
        from.errors.Remove(record);
        to.errors.Append(record);
    }
}

// Copied once at allocation; a later change on the connection does not reach the statement through
// here.
void CopyConnectionDefaults(Statement& stmt, const Connection& conn) {
    stmt.bindType = conn.bindType;
    stmt.bookmarkOption = conn.useBookmarks;
    stmt.concurrency = conn.concurrency;
    stmt.cursorType = conn.cursorType;
    stmt.maxLength = conn.maxLength;
    stmt.maxRows = conn.maxRows;
    stmt.noscan = conn.noscan;
    stmt.queryTimeout = conn.queryTimeout;
    stmt.retrieveData = conn.retrieveData;
    stmt.rowsetSize = conn.rowsetSize;
}

void Unbind(Statement& stmt) {
    // The pointers are cleared before the bound columns are deleted, so no result column keeps a
    // dangling binding.
    for (TypedValue* column = stmt.resultColumns.First(); column; column = stmt.resultColumns.Next())
        column->binding = nullptr;
    stmt.boundColumns.DeleteAll();
}

// The free statement request with option, its outcome on the statement;
// with the connection gone, the close or drop is done here.
SQLRETURN SendFree(Statement& stmt, SQLUSMALLINT option) {
    FreeStmtRequest request;
    if (EnumeratedElement* free = request.freeOption())
        free->value = option;
    request.SetStatementId(stmt.serverId);
    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, stmt.connection->transport);
    if (rc != kReplySuccess && stmt.connection->TransportBroken())
        return SQL_SUCCESS;
    return MapOutcome(stmt, request, rc, status);
}

}  // namespace

SQLRETURN StatementExchange(Statement& stmt, CQMessage& request) {
    // A close skipped while the server held no cursor: its answers after a
    // close differ (no result set, no row count) from those at the end, so
    // the close goes first, unless the request replaces the result anyway.
    // Only the first block's state asks anything of the request: the
    // one-row fetch of every row pays for none of it.
    if (stmt.cursor.ShapesNextRequest()) {
        bool replacesResult = request.ReturnsDescription() || request.MessageCode() == FirstBlockExecuteRequest::kCode;
        if (stmt.cursor.TakeOwedClose() && !replacesResult) {
            SQLRETURN closed = SendFree(stmt, SQL_CLOSE);
            if (closed == SQL_ERROR)
                return closed;
        }
        // Whatever its outcome, nothing of the earlier result (a block, a
        // row count from its execution) answers for the statement afterwards.
        if (replacesResult)
            stmt.ForgetCursor();
    }
    stmt.cursor.Sending(stmt, request);
    request.SetStatementId(stmt.serverId);
    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, stmt.connection->transport);
    SQLRETURN outcome = MapOutcome(stmt, request, rc, status);
    stmt.cursor.NoteOutcome(request, outcome);
    return outcome;
}

SQLRETURN AllocStmt(Connection& conn, SQLHSTMT* phstmt) {
    if (!phstmt)
        return SQL_ERROR;
    *phstmt = SQL_NULL_HSTMT;
    std::unique_ptr<Statement> made(new Statement);
    if (!made)
        return VORDO_PUSH(conn, SQL_ERROR, diag::kHstmtAllocation);
    Statement* stmt = made.get();
    stmt->connection = &conn;

    AllocStmtRequest request;
    int status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, conn.transport);
    if (MapOutcome(*stmt, request, rc, status) != SQL_SUCCESS) {
        MoveRecords(*stmt, conn);
        return SQL_ERROR;
    }
    stmt->serverId = request.statementId()->value;
    CopyConnectionDefaults(*stmt, conn);
    AddStatement(conn, made.release());
    *phstmt = stmt;
    TraceLine('A', 2, " hstmt=0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(stmt)));
    return SQL_SUCCESS;
}

SQLRETURN CloseStatement(Statement& stmt, SQLUSMALLINT option) {
    stmt.DiscardInFlight();
    stmt.dataAtExecState = DAE_IDLE;
    switch (option) {
    case SQL_UNBIND: Unbind(stmt); return SQL_SUCCESS;
    case SQL_RESET_PARAMS: stmt.parameters.DeleteAll(); return SQL_SUCCESS;
    case SQL_DROP: Unbind(stmt); break;
    default: break;
    }
    // With the server gone its statement and cursor are gone too: closing
    // and dropping are done here, and the handle stays releasable.
    if (stmt.connection->TransportBroken()) {
        stmt.ForgetCursor();
        return SQL_SUCCESS;
    }
    // The server closed the cursor when it sent its end: the close request
    // is owed, and sent only before a request whose answer it changes.
    if (!stmt.CloseCursor(option != SQL_CLOSE))
        return SQL_SUCCESS;
    return SendFree(stmt, option);
}

SQLRETURN FreeStmt(Statement& stmt, SQLUSMALLINT option) {
    SQLRETURN rc = CloseStatement(stmt, option);
    // A failed drop keeps the statement, so its records stay readable. After a successful one stmt
    // is dangling and only rc may be used.
    if (rc != SQL_ERROR && option == SQL_DROP)
        stmt.connection->statements.RemoveAndDelete(&stmt);
    return rc;
}

// Bindings and parameters survive, as with SQL_CLOSE.
SQLRETURN Cancel(Statement& stmt) { return CloseStatement(stmt, SQL_CLOSE); }

SQLRETURN SetCursorName(Statement& stmt, const SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
    String name;
    if (!name.SetString(reinterpret_cast<const char*>(szCursor), cbCursor))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemoryFailiure);
    SetCursorNameRequest request;
    if (!request.ConstructionFailed() && !request.cursorName()->value.SetString(name))
        return VORDO_PUSH(stmt, SQL_ERROR,
                          request.cursorName()->value.TooLong() ? diag::kCursorNameTooLong : diag::kMemory);
    return StatementExchange(stmt, request);
}

SQLRETURN GetCursorName(Statement& stmt, SQLCHAR* szCursor, SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor) {
    GetCursorNameRequest request;
    SQLRETURN rc = StatementExchange(stmt, request);
    if (rc == SQL_ERROR)
        return rc;
    String name;
    if (!name.SetString(request.cursorName()->value))
        return VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    uint32_t length = name.Length();
    if (pcbCursor)
        *pcbCursor = static_cast<SQLSMALLINT>(length);
    if (!CopyTextOut(name.Text(), length, szCursor, cbCursorMax).truncated)
        return rc;
    return VORDO_PUSH(stmt, SQL_SUCCESS_WITH_INFO, diag::kDataTruncated);
}

}  // namespace vordo
