#include "exchange/exchange.h"

#include "base/trace.h"
#include "core/reply_limit.h"
#include "transport/clib_connection.h"
#include "wire/elements.h"
#include "wire/little_endian.h"
#include "wire/message.h"
#include "wire/reply_code.h"
#include "wire/reply_trailer.h"
#include "wire/status.h"

namespace vordo {

bool SendRequest(CQMessage& message, int& status, ClibConnection& transport) {
    if (!message.EncodeRequest(status))
        return false;
    if (!transport.Write(message.Frame(), message.FrameSize(), message.MaskOffset(), message.MaskLength())) {
        status = STATUS_COMMUNICATION;
        return false;
    }
    return true;
}

bool ReceiveReply(CQMessage& message, int& status, ClibConnection& transport) {
    uint8_t prefix[kReplyPrefixSize];
    if (!transport.Read(prefix, sizeof prefix)) {
        status = STATUS_COMMUNICATION;
        return false;
    }
    uint32_t length = LoadU32(prefix);
    uint32_t limit = MaxReplyLength();
    if (length > limit) {
        // Refused before anything is allocated. The rest of the frame stays
        // unread, so the stream cannot be trusted any more.
        TraceLine('N', 0, "reply of %lu bytes refused: MaxReplyLength is %lu.", static_cast<unsigned long>(length),
                  static_cast<unsigned long>(limit));
        transport.MarkBroken();
        status = STATUS_COMMUNICATION;
        return false;
    }
    uint8_t* room = message.ReplyRoom(length, status);
    if (!room) {
        // Read the reply past all the same, or the next request would take
        // its rest for its own reply.
        uint8_t scrap[4096];
        for (uint32_t left = length; left > 0;) {
            uint32_t n = left < sizeof scrap ? left : static_cast<uint32_t>(sizeof scrap);
            if (!transport.Read(scrap, n)) {
                status = STATUS_COMMUNICATION;
                return false;
            }
            left -= n;
        }
        return false;
    }
    if (length > 0 && !transport.Read(room, length)) {
        status = STATUS_COMMUNICATION;
        return false;
    }
    return message.DecodeReceivedReply(status);
}

int32_t Exchange(CQMessage& message, int& status, ClibConnection& transport) {
    // Once the stream has broken, a request would only fail again, or wait
    // for a server that is no longer there.
    if (transport.State() == ClibConnection::kBroken) {
        status = STATUS_COMMUNICATION;
        return kReplyError;
    }
    transport.StartExchange();
    // The reply's elements beyond the catalogue's, by what the session took;
    // a message sent again keeps no notices of its last reply.
    AddReplyTrailer(message, transport.ReplyTrailer());
    if (NoticesElement* notices = message.notices())
        notices->Clear();
    if (!SendRequest(message, status, transport) || !ReceiveReply(message, status, transport)) {
        // Half a frame may have gone either way: the stream is out of step.
        if (status == STATUS_COMMUNICATION)
            transport.MarkBroken();
        return kReplyError;
    }
    status = STATUS_SERVER;
    // The reply header is the return code alone.
    CQElement* rc = message.replyHeader.Head();
    return rc ? static_cast<EnumeratedElement*>(rc)->value : kReplyError;
}

}  // namespace vordo
