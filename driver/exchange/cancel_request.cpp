/*
 * Delivers a cancel over a link of its own. The request is built before anything is connected, so
 * a failure there costs no connection; then login block and request go out in turn, each only if
 * the step before succeeded.
 */
#include "exchange/cancel_request.h"

#include <cstring>

#include "base/trace.h"
#include "exchange/exchange.h"
#include "transport/clib_connection.h"
#include "wire/little_endian.h"
#include "wire/login_block.h"
#include "wire/messages.h"
#include "wire/reply_code.h"
#include "wire/status.h"

namespace vordo {

bool SendCancelRequest(const char* server, const char* service, uint32_t timeoutSeconds, const TlsSettings& tls,
                       const char* key, uint32_t statementId) {
    CancelRequest request;
    if (request.ConstructionFailed() || !request.password()->value.SetString(key, static_cast<int32_t>(strlen(key))))
        return false;
    request.SetStatementId(statementId);
    ClibConnection link;
    if (!link.InitiateConnection(server, service, timeoutSeconds, &tls))
        return false;
    char block[kLoginBlockSize];
    BuildLoginBlock(block);
    uint8_t answer[2];
    // The login answer is two bytes, read as a little-endian number; anything but 0 stops here.
    bool ok = link.Write(block, kLoginBlockSize) && link.Read(answer, sizeof answer) && LoadU16(answer) == 0;
    int status = STATUS_INTERNAL;
    // Success needs both code 0 and STATUS_SERVER, which Exchange sets once a reply was decoded.
    ok = ok && Exchange(request, status, link) == kReplySuccess && status == STATUS_SERVER;
    link.ReleaseConnection();
    TraceLine('P', 2, "cancel request for statement %lu: %s", static_cast<unsigned long>(statementId),
              ok ? "taken" : "not delivered");
    return ok;
}

}  // namespace vordo
