// The extensions that add to the server's replies (wire/reply_trailer.h)
// are taken right after the connect, each with its own request, and the
// transport told what the replies carry from then on. The others need no
// word from the driver: it simply sends their requests.
#pragma once

namespace vordo {

class Connection;

// Takes each such extension conn uses. One the server refuses is not used
// (the trace says so); false when the connection failed on the way.
bool TakeReplyExtensions(Connection& conn);

}  // namespace vordo
