// The cancel extension's second connection: it carries one CancelRequest
// with the session's key and ends. It shares nothing with the connection
// whose call it interrupts, so it runs while that call holds its lock.
#pragma once

#include <cstdint>

#include "transport/tls_link.h"

namespace vordo {

// Connects to server:service within timeoutSeconds (each step), with the
// TLS settings of the connection it serves, sends the
// login block and the cancel request for statementId, reads the reply and
// closes. True when the server took the key (return code 0).
bool SendCancelRequest(const char* server, const char* service, uint32_t timeoutSeconds, const TlsSettings& tls,
                       const char* key, uint32_t statementId);

}  // namespace vordo
