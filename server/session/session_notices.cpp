// The engine's notices for a driver that took notices/1: its request turns
// them on, and every reply from then on carries those its request raised.
#include <string>

#include "session/session.h"
#include "wire/message.h"
#include "wire/reply_trailer.h"

namespace vordad {

vordo::ReplyCode Session::Notices(vordo::CQMessage&) {
    connection_->SendNoticesTo(&notices_);
    trailer_ |= vordo::kTrailerNotices;
    return vordo::kReplySuccess;
}

void Session::PutNotices(vordo::CQMessage& m) {
    vordo::NoticesElement* out = m.notices();
    if (out && !notices_.Empty()) {
        for (const Notice& n : notices_.Kept())
            out->Add(n.sqlstate.data(), static_cast<uint32_t>(n.sqlstate.size()), 0, n.text.data(),
                     static_cast<uint32_t>(n.text.size()));
        if (notices_.Dropped() > 0) {
            std::string more = std::to_string(notices_.Dropped()) +
                               " more notices of this request were left out: a reply carries the first " +
                               std::to_string(vordo::kNoticesPerReply);
            out->Add("01000", 5, 0, more.data(), static_cast<uint32_t>(more.size()));
        }
    }
    notices_.Clear();
}

}  // namespace vordad
