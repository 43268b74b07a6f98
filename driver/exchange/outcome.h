// The return code of a call from the outcome of its exchange: 0 passes; a
// local failure queues its record; any other server code brings the
// server's record through the error request. Every number of a reply that
// becomes a return code is checked here against the values the server may
// send in it; any other is the server's fault, never a return code.
#pragma once

#include <sqltypes.h>

#include <cstdint>

namespace vordo {

class ClibConnection;
class CQMessage;
class HandleObject;
class String;

// The numbers of a reply that become a call's return code (or a row's):
// the return code every reply begins with, and the ends that the block and
// batch replies carry after their rows or counts.
enum class ReplyNumber : uint8_t { kReturnCode, kBlockEnd, kBatchEnd };

// Whether the server may send value as that number of its reply to the
// request of messageCode. Return codes: -1, 0, 1 and 100 (the block and
// batch requests: -1 and 0); -2, 2 and 99 are states of the application's
// handle or call, which only the driver knows. Block ends: 0, 100 and -1;
// batch ends: 0 and -1.
bool MaySend(ReplyNumber number, uint16_t messageCode, int32_t value);

// SQL_SUCCESS when the server may send value there; else the record that
// names the number and the reply is queued on handle ("S1000"), and
// SQL_ERROR. The reply was read whole: the stream is still in step.
SQLRETURN CheckReplyNumber(HandleObject& handle, ReplyNumber number, uint16_t messageCode, int32_t value);

// Records go to handle; the error request carries statementId over
// transport; messageCode names the request answered. The connection and
// the statement each have a form that picks their own
// (connect/connection.h, statements/statement.h).
SQLRETURN MapOutcome(HandleObject& handle, ClibConnection* transport, uint32_t statementId, uint16_t messageCode,
                     int32_t returnCode, int status);

// Asks the server for its record with the error request and queues it on
// handle. Exactly one record; the outcome of that exchange is not examined.
// A null transport queues the empty record of a failed error request.
void FetchServerError(HandleObject& handle, ClibConnection* transport, uint32_t statementId);

// The notices the server carried in the reply to request (notices/1) as
// records of handle, queued so that SQLError returns them in the order the
// engine raised them, before them any record queued after; the running
// call then returns SQL_SUCCESS_WITH_INFO for SQL_SUCCESS (NoticeWatch).
// Nothing for a reply without notices.
void QueueNotices(HandleObject& handle, const CQMessage& request);

// Queues a record of the server on the handle, as the error request's reply
// gives it (also when a reply carries the record itself).
void QueueServerRecord(HandleObject& handle, int32_t code, const String& state, const String& text, const String& file,
                       int16_t line);

}  // namespace vordo
