#include "statements/execution_request.h"

#include "connect/connection.h"
#include "core/diagnostics.h"
#include "base/string.h"
#include "wire/data_elements.h"
#include "wire/messages.h"
#include "statements/cursor.h"
#include "statements/execution.h"
#include "statements/statement.h"

namespace vordo {

namespace {

// A text the base protocol cannot carry goes whole in the long text
// extension's form when the server named it.
bool CarriedLong(const Statement& stmt, const String* text) {
    return text && text->Length() > kMaxStringElementLength && stmt.connection->extensions.longText != 0;
}

// A single set without values at execution goes in the request that also
// brings the first block of rows, when the server named it.
bool UsesFirstBlock(const Statement& stmt) {
    const Extensions& e = stmt.connection->extensions;
    return e.firstBlock != 0 && e.blockFetch != 0 && stmt.paramSets <= 1 && !AnySetAtExecution(stmt);
}

uint16_t RequestCode(const Statement& stmt, Run run, const String* text) {
    switch (run) {
    case Run::kPrepare: return CarriedLong(stmt, text) ? LongPrepareRequest::kCode : PrepareRequest::kCode;
    case Run::kExecute: return UsesFirstBlock(stmt) ? FirstBlockExecuteRequest::kCode : ExecuteRequest::kCode;
    case Run::kExecDirect:
        if (CarriedLong(stmt, text))
            return LongExecDirectRequest::kCode;
        return UsesFirstBlock(stmt) ? FirstBlockExecDirectRequest::kCode : ExecDirectRequest::kCode;
    }
    return ExecuteRequest::kCode;
}

// The text into the request's element: the long form whole, or the base
// one, which refuses a text longer than it can count.
bool SetText(Statement& stmt, CQMessage& request, const String& text) {
    if (LongStringElement* whole = request.longStatement()) {
        if (whole->Set(text.Text(), text.Length()))
            return true;
    } else if (StringElement* element = request.statement()) {
        if (element->value.SetString(text))
            return true;
        if (element->value.TooLong()) {
            VORDO_PUSH(stmt, SQL_ERROR, diag::kStatementTooLong);
            return false;
        }
    }
    VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
    return false;
}

}  // namespace

std::unique_ptr<CQMessage> NewStatementRequest(Statement& stmt, Run run, const String* text) {
    std::unique_ptr<CQMessage> request(CreateMessage(RequestCode(stmt, run, text)));
    if (!request || request->ConstructionFailed()) {
        VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
        return nullptr;
    }
    // An execution's values go into its parameter set, which starts empty.
    if (run != Run::kPrepare) {
        ParameterDataSetElement* set = request->parameterDataSetElement();
        if (!set) {
            VORDO_PUSH(stmt, SQL_ERROR, diag::kMemory);
            return nullptr;
        }
        set->SetList(nullptr);
    }
    if (text && !SetText(stmt, *request, *text))
        return nullptr;
    if (CarriesFirstBlock(*request))
        Cursor::AskFirstBlock(*request);
    request->SetStatementId(stmt.serverId);
    return request;
}

bool CarriesFirstBlock(const CQMessage& request) {
    uint16_t code = request.MessageCode();
    return code == FirstBlockExecDirectRequest::kCode || code == FirstBlockExecuteRequest::kCode;
}

}  // namespace vordo
