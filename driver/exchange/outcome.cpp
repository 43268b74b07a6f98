#include "exchange/outcome.h"

#include <sqlext.h>

#include <memory>

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "exchange/exchange.h"
#include "transport/clib_connection.h"
#include "wire/messages.h"

namespace vordo {

// The server's code goes to the application as it is.
static_assert(kReplySuccess == SQL_SUCCESS && kReplySuccessWithInfo == SQL_SUCCESS_WITH_INFO &&
                  kReplyError == SQL_ERROR && kReplyNoData == SQL_NO_DATA_FOUND &&
                  kReplyInvalidHandle == SQL_INVALID_HANDLE && kReplyStillExecuting == SQL_STILL_EXECUTING &&
                  kReplyNeedData == SQL_NEED_DATA,
              "reply codes are ODBC return codes");

void FetchServerError(HandleObject& handle, ClibConnection* transport, uint32_t statementId) {
    ErrorRequest request;
    request.SetStatementId(statementId);
    if (transport) {
        int status;
        Exchange(request, status, *transport);
    }
    StringElement* state = request.sqlstate();
    StringElement* text = request.errorText();
    StringElement* file = request.fileName();
    EnumeratedElement* code = request.errorCode();
    Int16Element* line = request.lineNumber();
    String empty;
    QueueServerRecord(handle, code ? code->value : 0, state ? state->value.Str() : empty,
                      text ? text->value.Str() : empty, file ? file->value.Str() : empty, line ? line->value : 0);
}

void QueueServerRecord(HandleObject& handle, int32_t code, const String& state, const String& text, const String& file,
                       int16_t line) {
    std::unique_ptr<ErrorData> record(new ErrorData);
    if (record && record->Setup(SOURCE_SERVER, code, state, text, file, line))
        handle.errors.Append(record.release());
}

SQLRETURN MapOutcome(HandleObject& handle, ClibConnection* transport, uint32_t statementId, int32_t reply, int status) {
    if (reply == kReplySuccess)
        return SQL_SUCCESS;
    // The reply codes are ODBC's return codes (wire/reply_code.h).
    SQLRETURN returnCode = static_cast<SQLRETURN>(reply);
    switch (status) {
    case STATUS_COMMUNICATION:
        return VORDO_PUSH(handle, returnCode,
                          transport && transport->TimedOut() ? diag::kReadTimeout : diag::kCommunication);
    case STATUS_INTERNAL: return VORDO_PUSH(handle, returnCode, diag::kInternal);
    case STATUS_MEMORY: return VORDO_PUSH(handle, returnCode, diag::kMemory);
    default: break;
    }
    // No record to ask for: the server said nothing an application could act on.
    if (!KnownReplyCode(reply))
        return VORDO_PUSH(handle, SQL_ERROR, diag::kUnknownReplyCode);
    FetchServerError(handle, transport, statementId);
    return returnCode;
}

}  // namespace vordo
