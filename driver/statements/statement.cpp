#include "statements/statement.h"

#include <mutex>

#include "connect/connection.h"
#include "wire/messages.h"
#include "exchange/outcome.h"

namespace vordo {

void Statement::DiscardInFlight() {
    delete inFlight;
    inFlight = nullptr;
    pendingParameterSet = nullptr;
    currentParameter = nullptr;
}

Statement::~Statement() {
    DiscardInFlight();
    delete fetchRequest;
    delete blocks.first;
    delete blocks.request;
    delete blocks.row;
    resultColumns.DeleteAll();
    parameters.DeleteAll();
    errors.DeleteAll();
    boundColumns.DeleteAll();
}

void AddStatement(Connection& conn, Statement* stmt) {
    conn.statements.Append(stmt);
    std::lock_guard<std::mutex> registry(RegistryMutex());
    RegisterHandle(stmt, HandleKind::Statement, &conn.callLock);
}

SQLRETURN MapOutcome(Statement& statement, int32_t returnCode, int status) {
    ClibConnection* transport = statement.connection ? &statement.connection->transport : nullptr;
    return MapOutcome(statement, transport, statement.serverId, returnCode, status);
}

}  // namespace vordo
