/*
 * Takes the reply limit from the profile, with the default in place of zero or a negative number,
 * and keeps the first result.
 */
#include "core/reply_limit.h"

#include "core/profile.h"

namespace vordo {

uint32_t ReadMaxReplyLength() {
    long value = ProfileInt("Config", "MaxReplyLength", static_cast<long>(kDefaultMaxReplyLength));
    if (value <= 0)
        return kDefaultMaxReplyLength;
    return value > static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(value);
}

uint32_t MaxReplyLength() {
    // A setting changed later has no effect here while the process runs.
    static const uint32_t limit = ReadMaxReplyLength();
    return limit;
}

}  // namespace vordo
