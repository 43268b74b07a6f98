/*
 * Turns the result of an exchange into a return code and a record on the handle. MapOutcome passes
 * 0 through, pushes a fixed diagnostic for a local failure, and otherwise calls FetchServerError,
 * which runs a second exchange to obtain the server's own description.
 */
#include "protocol/outcome.h"

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "protocol/messages.h"

namespace vordo {

void FetchServerError(HandleObject& handle, ClibConnection* transport, uint32_t statementId) {
    ErrorRequest request;
    request.SetStatementId(statementId);
    if (transport) {
        int status;
        request.Exchange(status, *transport);
    }
    ErrorData* record = new ErrorData;
    if (!record)
        return;
    StringElement* state = request.sqlstate();
    StringElement* text = request.errorText();
    StringElement* file = request.fileName();
    EnumeratedElement* code = request.errorCode();
    Int16Element* line = request.lineNumber();
    String empty;
    // A missing element is replaced by 0 or empty text, so a record can still be made. The handle
    // receives it only after Setup succeeds; until then it must be deleted here.
    if (!record->Setup(SOURCE_SERVER, code ? code->value : 0, state ? state->value : empty,
                       text ? text->value : empty, file ? file->value : empty, line ? line->value : 0)) {
        delete record;
        return;
    }
    handle.errors.Append(record);
}

int MapOutcome(HandleObject& handle, ClibConnection* transport, uint32_t statementId, int32_t returnCode,
               int status) {
    if (returnCode == 0)
        return 0;
    // The status matters only for a nonzero code, since a successful exchange also ends with
    // STATUS_SERVER.
    switch (status) {
    case STATUS_COMMUNICATION: return VORDO_PUSH(handle, returnCode, diag::kCommunication);
    case STATUS_INTERNAL: return VORDO_PUSH(handle, returnCode, diag::kInternal);
    case STATUS_MEMORY: return VORDO_PUSH(handle, returnCode, diag::kMemory);
    default:
        FetchServerError(handle, transport, statementId);
        return returnCode;
    }
}

}  // namespace vordo
