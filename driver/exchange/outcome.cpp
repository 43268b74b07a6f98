/*
 * Turns the result of an exchange into an ODBC return code and the diagnostic records that explain
 * it. MapOutcome leads: it handles local failures itself, has CheckReplyNumber reject codes the
 * server may not send, and otherwise lets FetchServerError ask the server for its record. Records
 * are appended to the handle's error list, whose newest entry SQLError takes first, so the order
 * of queueing matters throughout.
 */
#include "exchange/outcome.h"

#include <sqlext.h>

#include <cstdio>
#include <memory>

#include "core/diagnostics.h"
#include "core/error_data.h"
#include "base/trace.h"
#include "exchange/exchange.h"
#include "transport/clib_connection.h"
#include "wire/message_catalogue.h"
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
        // Exchange is called directly and its failure is not mapped, so a failed error request
        // cannot set off another one. Notices are queued before the server's record, which is then
        // the newest and comes out of SQLError first.
        Exchange(request, status, *transport);
        if (status == STATUS_SERVER)
            QueueNotices(handle, request);
    }
    // An element that is absent counts as 0 or empty text, so one record is attempted whatever
    // came back.
    StringElement* state = request.sqlstate();
    StringElement* text = request.errorText();
    StringElement* file = request.fileName();
    EnumeratedElement* code = request.errorCode();
    Int16Element* line = request.lineNumber();
    String empty;
    QueueServerRecord(handle, code ? code->value : 0, state ? state->value.Str() : empty,
                      text ? text->value.Str() : empty, file ? file->value.Str() : empty, line ? line->value : 0);
}

void QueueNotices(HandleObject& handle, const CQMessage& request) {
    const NoticesElement* notices = request.notices();
    if (!notices || notices->List().Count() == 0)
        return;
    // SQLError takes the newest record first: each notice goes before the
    // one raised ahead of it.
    String empty;
    ErrorData* ahead = nullptr;
    // For notices A, B, C: A is appended, B goes before A and C before B. The list then ends C, B,
    // A, and SQLError, reading from the newest, returns A, B, C.
    for (const NoticeRecord* n = notices->List().Head(); n; n = NoticeList::NextOf(n)) {
        std::unique_ptr<ErrorData> record(new ErrorData);
        // A notice that cannot be set up is skipped, and ahead stays on the last one queued, so
        // the others keep their order.
        if (!record || !record->Setup(SOURCE_SERVER, n->native, n->state, n->text, empty, 0))
            continue;
        if (ahead)
            handle.errors.InsertBefore(ahead, record.get());
        else
            handle.errors.Append(record.get());
        // Ownership is given up only now that the list holds the record; the pointer remains as
        // the insertion point for the next notice.
        ahead = record.release();
    }
    NoticeWatch::Note();
}

void QueueServerRecord(HandleObject& handle, int32_t code, const String& state, const String& text, const String& file,
                       int16_t line) {
    std::unique_ptr<ErrorData> record(new ErrorData);
    if (record && record->Setup(SOURCE_SERVER, code, state, text, file, line))
        handle.errors.Append(record.release());
}

namespace {

const char* NumberName(ReplyNumber number) {
    switch (number) {
    case ReplyNumber::kReturnCode: return "return code";
    case ReplyNumber::kBlockEnd: return "block end";
    case ReplyNumber::kBatchEnd: return "batch end";
    }
    return "number";
}

// The requests whose replies say only whether they were taken.
bool TakenOrRefused(uint16_t messageCode) {
    return messageCode == BlockFetchRequest::kCode || messageCode == BatchExecuteRequest::kCode;
}

}  // namespace

// For example, 100 as a return code passes for an ordinary request but not for
// BatchExecuteRequest, and 2 passes nowhere.
bool MaySend(ReplyNumber number, uint16_t messageCode, int32_t value) {
    switch (number) {
    case ReplyNumber::kReturnCode:
        if (value == kReplySuccess || value == kReplyError)
            return true;
        return !TakenOrRefused(messageCode) && (value == kReplySuccessWithInfo || value == kReplyNoData);
    case ReplyNumber::kBlockEnd: return value == kReplySuccess || value == kReplyNoData || value == kReplyError;
    case ReplyNumber::kBatchEnd: return value == kReplySuccess || value == kReplyError;
    }
    // Reached only by a number outside the enumeration, as each case above returns.
    return false;
}

SQLRETURN CheckReplyNumber(HandleObject& handle, ReplyNumber number, uint16_t messageCode, int32_t value) {
    if (MaySend(number, messageCode, value))
        return SQL_SUCCESS;
    const MessageLayout* layout = FindMessageLayout(messageCode);
    char request[48];
    if (layout)
        snprintf(request, sizeof request, "%s", layout->className);
    else
        snprintf(request, sizeof request, "request %u", static_cast<unsigned>(messageCode));
    // A block end of 2 reads as the diagnostic's own text, then "block end 2 to" and the request's
    // class name. Both buffers are bounded, so a long name is cut short.
    char text[160];
    snprintf(text, sizeof text, "%s: %s %d to %s", diag::kUnknownReplyCode.text, NumberName(number),
             static_cast<int>(value), request);
    TraceLine('P', 0, "%s", text);
    // PushError is called directly because the text is built at run time; native code and state
    // still come from the fixed diagnostic.
    return handle.PushError(SQL_ERROR, diag::kUnknownReplyCode.native, diag::kUnknownReplyCode.state, text,
                            __FILE_NAME__, __LINE__);
}

SQLRETURN MapOutcome(HandleObject& handle, ClibConnection* transport, uint32_t statementId, uint16_t messageCode,
                     int32_t reply, int status) {
    if (reply == kReplySuccess)
        return SQL_SUCCESS;
    // The reply codes are ODBC's return codes (wire/reply_code.h); a code
    // outside the set has been caught when the status says the server.
    SQLRETURN returnCode = static_cast<SQLRETURN>(reply);
    // Local failures are settled first: the code is then not the server's, and there is no server
    // record to fetch for it.
    switch (status) {
    case STATUS_COMMUNICATION:
        // Without a transport no timeout can be told, so the general communication record is
        // queued.
        return VORDO_PUSH(handle, returnCode,
                          transport && transport->TimedOut() ? diag::kReadTimeout : diag::kCommunication);
    case STATUS_INTERNAL: return VORDO_PUSH(handle, returnCode, diag::kInternal);
    case STATUS_MEMORY: return VORDO_PUSH(handle, returnCode, diag::kMemory);
    default: break;
    }
    // No record to ask for: the server said nothing an application could act on.
    if (CheckReplyNumber(handle, ReplyNumber::kReturnCode, messageCode, reply) != SQL_SUCCESS)
        return SQL_ERROR;
    // A reply of 100 to an ordinary request gets here: the server's record is queued and 100 is
    // returned as SQL_NO_DATA_FOUND. A reply of 2 was turned into SQL_ERROR above, without asking
    // the server.
    FetchServerError(handle, transport, statementId);
    return returnCode;
}

}  // namespace vordo
