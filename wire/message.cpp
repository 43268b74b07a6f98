/*
 * Builds a message's element lists from its catalogue layout and turns them into frames and back.
 * Encoding adds up the element sizes, takes a buffer of exactly that size and lets the elements
 * write themselves in list order; decoding walks the lists in the same order. One frame buffer
 * serves both directions, so each new frame replaces the last. For a reply from a stream,
 * ReplyRoom comes first, then the reader fills the room, then DecodeReceivedReply runs. Once
 * failed_ is set, encoding and decoding refuse with STATUS_MEMORY.
 */
#include "wire/message.h"

#include <initializer_list>

#include "wire/element_factory.h"
#include "wire/messages.h"

namespace vordo {

CQMessage::CQMessage(uint16_t code) : code_(code), layout_(FindMessageLayout(code)) {
    if (!layout_) {
        failed_ = true;
        return;
    }
    // The reply header is the return code alone for every message, so it is written out here and
    // not taken from the layout. The first list that fails stops the building.
    failed_ = !(Build(requestHeader, layout_->header) && Build(requestBody, layout_->body) &&
                Build(replyHeader, ElementSequence{1, {Eid::returnCode}}) && Build(replyBody, layout_->reply));
}

// Only heapFrame_ is freed: frame_ may point into inlineFrame_, which is part of the object.
CQMessage::~CQMessage() { FreeMemory(heapFrame_); }

bool CQMessage::Build(ElementList& list, const ElementSequence& sequence) {
    for (uint8_t i = 0; i < sequence.count; ++i) {
        CQElement* element = CreateElement(sequence.ids[i]);
        if (!element)
            return false;
        list.Append(element);
    }
    return true;
}

// The request lists are searched before the reply lists, so an id present in both gives the
// request's element.
CQElement* CQMessage::Find(Eid id) const {
    for (const ElementList* list : {&requestHeader, &requestBody, &replyHeader, &replyBody})
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e))
            if (e->ElementId() == static_cast<int>(id))
                return e;
    return nullptr;
}

// The id is checked before the cast. A message whose request header is empty or starts with
// another element is left unchanged.
bool CQMessage::SetStatementId(uint32_t id) {
    if (CQElement* first = requestHeader.Head(); first && first->ElementId() == static_cast<int>(Eid::statementId))
        static_cast<UInt32Element*>(first)->value = id;
    return true;
}

// Points frame_ at room for size bytes without keeping the earlier contents. The old frame is
// forgotten first, so after a failure Frame() is null and both sizes are 0.
bool CQMessage::AllocateFrame(uint64_t size, int& status) {
    frame_ = nullptr;
    frameSize_ = 0;
    frameLength_ = 0;
    // size is 64 bits wide so that a sum of element sizes arrives unwrapped; larger values must
    // stop here, before the casts to 32 bits below.
    if (size > UINT32_MAX) {
        status = STATUS_INTERNAL;
        return false;
    }
    // Kept room goes when it is over 64 KiB or too small for this frame. With 1000 bytes kept, a
    // frame of 200 goes inline and the room stays, while one of 2000 replaces it; 100000 kept
    // bytes are freed by the next frame of whatever size.
    if (heapCapacity_ > kKeptFrameSize || (size > kInlineFrameSize && size > heapCapacity_)) {
        FreeMemory(heapFrame_);
        heapFrame_ = nullptr;
        heapCapacity_ = 0;
    }
    if (size > kInlineFrameSize && size > heapCapacity_) {
        heapFrame_ = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(size)));
        if (!heapFrame_) {
            status = STATUS_MEMORY;
            return false;
        }
        heapCapacity_ = static_cast<uint32_t>(size);
    }
    frame_ = size <= kInlineFrameSize ? inlineFrame_ : heapFrame_;
    frameSize_ = static_cast<uint32_t>(size);
    return true;
}

// The room holds the element bytes without a prefix, so here FrameSize() equals FrameLength(). A
// length of 0 still gives a non-null pointer, into inlineFrame_.
uint8_t* CQMessage::ReplyRoom(uint32_t length, int& status) {
    if (!AllocateFrame(length, status))
        return nullptr;
    frameLength_ = length;
    return frame_;
}

bool CQMessage::Encode(ElementList& first, ElementList& second, bool withCode, int& status) {
    if (failed_) {
        status = STATUS_MEMORY;
        return false;
    }
    uint64_t length = 0;
    for (ElementList* list : {&first, &second})
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e))
            length += e->ElementSize();
    uint32_t prefix = withCode ? kRequestPrefixSize : kReplyPrefixSize;
    if (!AllocateFrame(length + prefix, status))
        return false;
    // L leaves out the prefix: a request with 10 bytes of elements has L = 10 in a frame of 16
    // bytes.
    frameLength_ = static_cast<uint32_t>(length);
    WriteCursor cursor(frame_, frameSize_);
    cursor.U32(frameLength_);
    if (withCode)
        cursor.U16(code_);
    // Cleared for each frame, so that a mask from an earlier one is not applied to a frame without
    // a password.
    maskOffset_ = maskLength_ = 0;
    for (ElementList* list : {&first, &second}) {
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e)) {
            // Taken before the element is written and counted from the start of the frame, prefix
            // included.
            uint32_t offset = static_cast<uint32_t>(cursor.Position() - frame_);
            if (!e->PutElement(cursor, status))
                return false;
            if (e->ElementId() == static_cast<int>(Eid::password)) {
                maskOffset_ = offset + 2;  // the text after its count
                maskLength_ = e->ElementSize() - 2;
            }
        }
    }
    // ElementSize and PutElement disagree: a fault of the element code.
    if (cursor.Overflowed() || cursor.Remaining() != 0) {
        status = STATUS_INTERNAL;
        return false;
    }
    return true;
}

// When an element fails, those before it may already hold new values, so a false result can leave
// the lists partly filled.
bool CQMessage::Decode(ElementList& first, ElementList& second, const uint8_t* elements, uint32_t length, int& status,
                       uint32_t* used) {
    if (failed_) {
        status = STATUS_MEMORY;
        return false;
    }
    ReadCursor cursor(elements, length);
    for (ElementList* list : {&first, &second})
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e))
            if (!e->GetElement(cursor, status))
                return false;
    // Bytes left over are not an error here; DecodeRequest uses the count to look for what follows
    // the elements.
    if (used)
        *used = length - static_cast<uint32_t>(cursor.Remaining());
    return true;
}

bool CQMessage::EncodeRequest(int& status) { return Encode(requestHeader, requestBody, true, status); }
bool CQMessage::EncodeReply(int& status) { return Encode(replyHeader, replyBody, false, status); }

bool CQMessage::DecodeReply(const uint8_t* elements, uint32_t length, int& status) {
    return Decode(replyHeader, replyBody, elements, length, status);
}

bool CQMessage::DecodeRequest(const uint8_t* elements, uint32_t length, int& status) {
    uint32_t used = 0;
    if (!Decode(requestHeader, requestBody, elements, length, status, &used))
        return false;
    // catalog-nulls: the mark after a catalog request's elements, from a
    // client that took the extension; any other client sends none.
    if (!layout_ || !layout_->marksNulls || length - used == 0 || nullArguments())
        return true;
    CQElement* mark = CreateElement(Eid::nullArguments);
    if (!mark) {
        status = STATUS_MEMORY;
        return false;
    }
    // Once appended, the mark is read by Decode along with the rest of requestBody if the message
    // is decoded again, and the nullArguments() test above prevents a second one.
    requestBody.Append(mark);
    ReadCursor cursor(elements + used, length - used);
    return mark->GetElement(cursor, status);
}

// The accessors give null after a failed construction, so the pointers are tested before use. A
// text that is too long also makes this false, and the texts set before it remain.
bool MessageOf<message_code::kConnectRequest>::SetLogin(const String& dataSourceName, const String& user,
                                                        const String& pass) {
    StringElement* ds = dataSource();
    StringElement* us = userName();
    StringElement* pw = password();
    return ds && us && pw && ds->value.SetString(dataSourceName) && us->value.SetString(user) &&
           pw->value.SetString(pass);
}

// The macro makes one case per message class. A message returned here can still have failed to
// build its elements, which ConstructionFailed() tells.
CQMessage* CreateMessage(uint16_t code) {
    switch (code) {
#define VORDO_CREATE_MESSAGE(number, Class) \
    case number: return new Class; /* NOLINT(bugprone-macro-parentheses): the arguments are names */
        VORDO_MESSAGE_CLASSES(VORDO_CREATE_MESSAGE)
#undef VORDO_CREATE_MESSAGE
    default: return nullptr;
    }
}

}  // namespace vordo
