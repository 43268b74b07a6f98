// The return code of a call from the outcome of its exchange: 0 passes; a
// local failure queues its record; any other server code brings the
// server's record through the error request.
#pragma once

#include <sqltypes.h>

#include <cstdint>

namespace vordo {

class ClibConnection;
class HandleObject;
class String;

// Records go to handle; the error request carries statementId over
// transport. The connection and the statement each have a form that picks
// their own (connect/connection.h, statements/statement.h).
SQLRETURN MapOutcome(HandleObject& handle, ClibConnection* transport, uint32_t statementId, int32_t returnCode,
                     int status);

// Asks the server for its record with the error request and queues it on
// handle. Exactly one record; the outcome of that exchange is not examined.
// A null transport queues the empty record of a failed error request.
void FetchServerError(HandleObject& handle, ClibConnection* transport, uint32_t statementId);

// Queues a record of the server on the handle, as the error request's reply
// gives it (also when a reply carries the record itself).
void QueueServerRecord(HandleObject& handle, int32_t code, const String& state, const String& text, const String& file,
                       int16_t line);

}  // namespace vordo
