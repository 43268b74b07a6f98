#include "connect/reply_extensions.h"

#include "base/trace.h"
#include "connect/connection.h"
#include "exchange/exchange.h"
#include "wire/messages.h"
#include "wire/reply_trailer.h"
#include "wire/status.h"

namespace vordo {

namespace {

// The request that takes an extension: true when the server took it;
// status says whether the connection held.
bool Take(Connection& conn, CQMessage& request, const char* name, int& status) {
    status = STATUS_INTERNAL;
    int32_t rc = Exchange(request, status, conn.transport);
    if (rc == kReplySuccess && status == STATUS_SERVER)
        return true;
    // The record stays with the server: the connection goes on without it.
    TraceLine('P', 2, "extensions: %s refused by the server, not in use", name);
    return false;
}

}  // namespace

bool TakeReplyExtensions(Connection& conn) {
    uint8_t trailer = kTrailerNone;
    conn.transport.SetReplyTrailer(trailer);
    int status = STATUS_SERVER;
    if (conn.extensions.moreResults) {
        MoreResultsRequest request;
        request.SetStatementId(0);
        if (Take(conn, request, "more-results", status))
            trailer |= kTrailerResultsLeft;
        else
            conn.extensions.moreResults = 0;
        if (status == STATUS_COMMUNICATION)
            return false;
    }
    // Its reply carries notices already; those of the connect itself are
    // the server's to drop.
    if (conn.extensions.notices) {
        NoticesRequest request;
        if (Take(conn, request, "notices", status))
            trailer |= kTrailerNotices;
        else
            conn.extensions.notices = 0;
        if (status == STATUS_COMMUNICATION)
            return false;
    }
    conn.transport.SetReplyTrailer(trailer);
    return true;
}

}  // namespace vordo
