/*
 * Appends to a reply the trailing elements selected by the bits of trailer. resultsLeft goes in
 * before notices, because notices must end the reply.
 */
#include "wire/reply_trailer.h"

#include "wire/element_factory.h"
#include "wire/message.h"
#include "wire/messages.h"

namespace vordo {

bool CarriesResultsLeft(uint16_t code) {
    switch (code) {
    case ExecDirectRequest::kCode:
    case ExecuteRequest::kCode:
    case LongExecDirectRequest::kCode:
    case FirstBlockExecDirectRequest::kCode:
    case FirstBlockExecuteRequest::kCode: return true;
    default: return false;
    }
}

bool AddReplyTrailer(CQMessage& message, uint8_t trailer) {
    // A message that failed earlier is left alone, and true means only that nothing failed here.
    if (trailer == kTrailerNone || message.ConstructionFailed())
        return true;
    auto add = [&](Eid id) {
        // Keeps an element from being added twice; NoticesRequest, for one, already lists notices
        // in its reply.
        if (message.Find(id))
            return true;
        CQElement* element = CreateElement(id);
        if (!element)
            return false;
        message.replyBody.Append(element);
        return true;
    };
    bool added = true;
    if ((trailer & kTrailerResultsLeft) && CarriesResultsLeft(message.MessageCode()))
        added = add(Eid::resultsLeft);
    if (added && (trailer & kTrailerNotices))
        added = add(Eid::notices);
    if (!added)
        message.MarkFailed();
    return added;
}

}  // namespace vordo
