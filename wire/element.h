// CQElement: one typed value of a message, with the code that reads it from
// a frame and writes it into one. Elements carry no tag on the wire; their
// order is fixed by the message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/list.h"
#include "base/trace.h"
#include "wire/element_ids.h"
#include "wire/wire_cursor.h"

namespace vordo {

class CQElement : public CQLListItem {
public:
    // Decode: reads the element at the cursor and steps past it. False with
    // STATUS_MEMORY when memory runs out, with STATUS_INTERNAL when the
    // element needs more bytes than the frame holds.
    virtual bool GetElement(ReadCursor& cursor, int& status) = 0;
    // Encode: writes exactly ElementSize() bytes. False with STATUS_MEMORY
    // only for the composite kinds.
    virtual bool PutElement(WriteCursor& cursor, int& status) = 0;
    virtual int ElementId() const = 0;
    virtual uint32_t ElementSize() const = 0;
};

using ElementList = TypedList<CQElement>;

// The element's name followed by suffix, into out (cut to size - 1).
void ElementName(const CQElement& element, const char* suffix, char* out, size_t size);

// One protocol trace line (P, level 2) whose format is the element's name
// followed by suffixFormat. Callers test TracingElements() first: the
// elements of every frame pass here, and the test costs no call.
void TraceElementLine(Eid id, const char* suffixFormat, ...) __attribute__((format(printf, 2, 3)));
// A dump of bytes titled with the element's name and the formatted suffix.
void TraceElementDump(Eid id, const void* bytes, size_t length, const char* suffixFormat, ...)
    __attribute__((format(printf, 4, 5)));
inline bool TracingElements() { return TraceOn('P', 2); }

}  // namespace vordo
