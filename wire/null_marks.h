// catalog-nulls (docs/extensions.md): a catalog request from a client that
// took the extension ends in nullArguments, whose bit n is set when the
// application passed the request's n-th text element (in frame order) as
// null. Without the mark an empty text may be either.
#pragma once

#include "wire/message.h"

namespace vordo {

// Appends the mark, no bit set, to a catalog request's body; false when
// the message takes no mark or memory runs out.
bool AddNullMarks(CQMessage& request);
// Sets the bit of a text element of the request; nothing without the mark.
void MarkNull(CQMessage& request, Eid text);
// Whether the request carries the mark.
bool HasNullMarks(const CQMessage& request);
// Whether the mark says the text element was null; false without the mark.
bool MarkedNull(const CQMessage& request, Eid text);

}  // namespace vordo
