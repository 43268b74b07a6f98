/*
 * Records in one 16-bit element which text arguments of a catalog request were null. AddNullMarks
 * has to come before MarkNull, which does nothing without the element; MarkedNull reads the bits
 * back. Setting and reading both go through BitOf, so they agree as long as the body holds the
 * same texts in the same order.
 */
#include "wire/null_marks.h"

#include "wire/element_factory.h"

namespace vordo {

namespace {

constexpr bool Same(const char* a, const char* b) { return *a == *b && (*a == '\0' || Same(a + 1, b + 1)); }

// Indexed by element id, so the order of VORDO_ELEMENT_IDS must follow the id values.
constexpr bool kIsText[kElementIdCount] = {
#define VORDO_IS_TEXT(id, name, kind) Same(#kind, "String"),
    VORDO_ELEMENT_IDS(VORDO_IS_TEXT)
#undef VORDO_IS_TEXT
};

// The bit of a text element of the request body: its place among the
// body's texts; 0 when it is none of them.
uint16_t BitOf(const CQMessage& request, Eid text) {
    int n = 0;
    for (CQElement* e = request.requestBody.Head(); e; e = ElementList::NextOf(e)) {
        int id = e->ElementId();
        if (id < 0 || id >= kElementIdCount || !kIsText[id])
            continue;
        // The third text gets 1 << 2 = 4. A seventeenth would not fit the mark and gets no bit.
        if (id == static_cast<int>(text))
            return n < 16 ? static_cast<uint16_t>(1u << n) : 0;
        ++n;
    }
    return 0;
}

}  // namespace

bool AddNullMarks(CQMessage& request) {
    const MessageLayout* layout = FindMessageLayout(request.MessageCode());
    if (!layout || !layout->marksNulls || request.ConstructionFailed())
        return false;
    // A second call keeps the existing mark and its bits.
    if (HasNullMarks(request))
        return true;
    CQElement* mark = CreateElement(Eid::nullArguments);
    if (!mark)
        return false;
    request.requestBody.Append(mark);
    return true;
}

void MarkNull(CQMessage& request, Eid text) {
    if (Int16Element* mark = request.nullArguments())
        mark->value = static_cast<int16_t>(static_cast<uint16_t>(mark->value) | BitOf(request, text));
}

bool HasNullMarks(const CQMessage& request) { return request.nullArguments() != nullptr; }

bool MarkedNull(const CQMessage& request, Eid text) {
    const Int16Element* mark = request.nullArguments();
    return mark && (static_cast<uint16_t>(mark->value) & BitOf(request, text)) != 0;
}

}  // namespace vordo
