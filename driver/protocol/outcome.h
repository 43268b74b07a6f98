// The return code of a call from the outcome of its exchange: 0 passes; a
// local failure queues its record; any other server code brings the
// server's record through the error request.
#pragma once

#include <cstdint>

namespace vordo {

class ClibConnection;
class Connection;
class HandleObject;
class Statement;

// Connection form: records go to the connection; the error request carries
// statement id 0.
int MapOutcome(Connection& connection, int32_t returnCode, int status);
// Statement form: records go to the statement; the error request carries
// its server statement id over its connection's transport.
int MapOutcome(Statement& statement, int32_t returnCode, int status);

// Asks the server for its record with the error request and queues it on
// handle. Exactly one record; the outcome of that exchange is not examined.
// A null transport queues the empty record of a failed error request.
void FetchServerError(HandleObject& handle, ClibConnection* transport, uint32_t statementId);

}  // namespace vordo
