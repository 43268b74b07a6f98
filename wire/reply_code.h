// The return code at the head of every reply: how the server ran the
// request. The values are the wire's and are those of the ODBC return
// codes, so the driver hands a server's code on to the application as it
// is. Unscoped so that it reads and writes as the wire's integer, while a
// bare number cannot be returned where a ReplyCode is declared.
#pragma once

#include <cstdint>

namespace vordo {

enum ReplyCode : int16_t {
    kReplyInvalidHandle = -2,
    kReplyError = -1,
    kReplySuccess = 0,
    kReplySuccessWithInfo = 1,
    kReplyStillExecuting = 2,
    kReplyNeedData = 99,
    kReplyNoData = 100,
};

// Whether a reply's code is one of the above: anything else is no outcome
// the driver can hand on.
constexpr bool KnownReplyCode(int32_t code) {
    return code == kReplyInvalidHandle || code == kReplyError || code == kReplySuccess ||
           code == kReplySuccessWithInfo || code == kReplyStillExecuting || code == kReplyNeedData ||
           code == kReplyNoData;
}

}  // namespace vordo
