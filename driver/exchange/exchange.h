// One request and its reply over a connection's transport: the frames of
// wire/message.h written to and read from the TCP (or TLS) stream.
#pragma once

#include <cstdint>

namespace vordo {

class ClibConnection;
class CQMessage;

// Sends the request and reads its reply: the reply's return code, with the
// status (transport, internal, memory, server) set. A stream left out of
// step (half a frame either way) is marked broken, and a broken stream
// fails at once without being used.
int32_t Exchange(CQMessage& message, int& status, ClibConnection& transport);
bool SendRequest(CQMessage& message, int& status, ClibConnection& transport);
bool ReceiveReply(CQMessage& message, int& status, ClibConnection& transport);

}  // namespace vordo
