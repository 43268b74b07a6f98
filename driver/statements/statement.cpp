/*
 * Manages what a statement owns and what must be forgotten when its request, row or cursor goes.
 * ForgetCursor and CloseCursor both clear the row state through ForgetRow before acting on the
 * cursor. AddStatement makes a new statement reachable through its connection and the handle
 * registry, and MapOutcome supplies the statement's details to the general outcome mapping.
 */
#include "statements/statement.h"

#include <mutex>

#include "connect/connection.h"
#include "wire/messages.h"
#include "exchange/outcome.h"
#include "types/typed_value.h"

namespace vordo {

void Statement::DiscardInFlight() {
    // The parameter set lies inside this request, so its pointer is cleared along with it.
    inFlight.reset();
    pendingParameterSet = nullptr;
    currentParameter = nullptr;
}

namespace {

// What the application holds of the current row: the values the columns
// point into, the pieces of a long one, and how the cursor was fetched.
void ForgetRow(Statement& stmt) {
    // Only the pointers into the row are cleared; the columns stay, so the result can still be
    // described.
    for (TypedValue* c = stmt.resultColumns.Head(); c; c = ResultColumnList::NextOf(c))
        c->kept = nullptr;
    stmt.pieces.Reset();
    stmt.fetchedBy = Statement::kNotFetched;
    stmt.rowsetFetched = 0;
}

}  // namespace

void Statement::ForgetCursor() {
    ForgetRow(*this);
    cursor.Forget();
}

bool Statement::CloseCursor(bool dropping) {
    ForgetRow(*this);
    return cursor.Close(dropping);
}

Statement::Statement() = default;

Statement::~Statement() {
    DiscardInFlight();
    resultColumns.DeleteAll();
    parameters.DeleteAll();
    errors.DeleteAll();
    boundColumns.DeleteAll();
}

void AddStatement(Connection& conn, Statement* stmt) {
    conn.statements.Append(stmt);
    // Taken after the append, so a handle found in the registry already belongs to its
    // connection's list.
    std::lock_guard<std::mutex> registry(RegistryMutex());
    RegisterHandle(stmt, HandleKind::Statement, &conn.callLock);
}

SQLRETURN MapOutcome(Statement& statement, const CQMessage& request, int32_t returnCode, int status) {
    if (status == STATUS_SERVER)
        QueueNotices(statement, request);
    // A statement without a connection passes a null transport.
    ClibConnection* transport = statement.connection ? &statement.connection->transport : nullptr;
    return MapOutcome(statement, transport, statement.serverId, request.MessageCode(), returnCode, status);
}

}  // namespace vordo
