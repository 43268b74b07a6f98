// What a session's replies carry after their catalogue elements once its
// driver took an extension that adds to them (docs/extensions.md): the
// results left of a text of several statements after the replies of the
// executions (more-results), then the engine's notices after every reply
// (notices). Both ends add the same elements from here:
// vordad before it fills and encodes a reply, the driver before it reads
// one. A session that took none sees every reply as the catalogue has it.
#pragma once

#include <cstdint>

namespace vordo {

class CQMessage;

// The extensions taken, as a set of bits.
enum ReplyTrailer : uint8_t {
    kTrailerNone = 0,
    kTrailerResultsLeft = 1,  // more-results: resultsLeft after the executions' replies
    kTrailerNotices = 2,      // notices: notices after every reply
};

// The most notices one reply carries, and the most bytes of each one's
// text; a record more says how many of a request's were left out.
inline constexpr uint32_t kNoticesPerReply = 16;
inline constexpr uint32_t kNoticeTextBytes = 1024;

// Whether the reply of the request of code is an execution's, which
// carries the results left of its text with more-results.
bool CarriesResultsLeft(uint16_t code);

// Appends to the reply body of message the elements trailer adds to its
// code, each once however often it is called; false when memory runs out
// (the message is then marked failed, as a construction failure).
bool AddReplyTrailer(CQMessage& message, uint8_t trailer);

}  // namespace vordo
