/*
 * Carries one request and its reply through the wire format. The constructor fills four element
 * lists from the layout of the message code; Exchange encodes the request lists into a frame,
 * writes it, then reads the reply and decodes it into the reply lists. Request and reply use the
 * same frame storage, so the encoded request does not survive receiving the reply. A communication
 * failure during Exchange marks the transport broken, and later exchanges on it are then refused
 * at once.
 */
#include "protocol/message.h"

#include <initializer_list>

#include "core/trace.h"
#include "core/profile.h"
#include "protocol/clib_connection.h"
#include "protocol/element_factory.h"
#include "protocol/messages.h"

namespace vordo {

// An unknown code or an element that cannot be created only sets failed_. The object still exists,
// but Encode and Decode refuse it with STATUS_MEMORY.
CQMessage::CQMessage(uint16_t code) : code_(code), layout_(FindMessageLayout(code)) {
    if (!layout_) {
        failed_ = true;
        return;
    }
    failed_ = !(Build(requestHeader, layout_->header) && Build(requestBody, layout_->body) &&
                Build(replyHeader, ElementSequence{1, {Eid::returnCode}}) && Build(replyBody, layout_->reply));
}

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

// Looks through the request lists before the reply lists, so an id present in both yields the
// request's element. Null when no list has it.
CQElement* CQMessage::Find(Eid id) const {
    for (const ElementList* list : {&requestHeader, &requestBody, &replyHeader, &replyBody})
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e))
            if (e->ElementId() == static_cast<int>(id))
                return e;
    return nullptr;
}

// Acts only when the header starts with a statement id. For other layouts it changes nothing and
// still returns true.
bool CQMessage::SetStatementId(uint32_t id) {
    if (CQElement* first = requestHeader.Head(); first && first->ElementId() == static_cast<int>(Eid::statementId))
        static_cast<UInt32Element*>(first)->value = id;
    return true;
}

// Points frame_ at the inline buffer when size fits there, otherwise at a heap buffer that is
// reused between calls. On failure frame_ is null and both lengths are 0.
bool CQMessage::AllocateFrame(uint64_t size, int& status) {
    frame_ = nullptr;
    frameSize_ = 0;
    frameLength_ = 0;
    if (size > UINT32_MAX) {
        status = STATUS_INTERNAL;
        return false;
    }
    // The heap buffer goes when it is too small for this frame, or when it is larger than
    // kKeptFrameSize, so one huge reply does not hold its memory for the life of the message. It
    // is freed before the new allocation, so the two never exist together.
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

// Measures the elements, allocates the frame, then writes prefix and elements in list order. The
// length in the prefix counts the elements alone: 10 bytes of elements are announced as 10,
// whatever the prefix takes.
bool CQMessage::Encode(ElementList& first, ElementList& second, bool withCode, int& status) {
    if (failed_) {
        status = STATUS_MEMORY;
        return false;
    }
    // Summed in 64 bits so that a total above UINT32_MAX reaches the check in AllocateFrame
    // instead of wrapping to a small frame.
    uint64_t length = 0;
    for (ElementList* list : {&first, &second})
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e))
            length += e->ElementSize();
    uint32_t prefix = withCode ? kRequestPrefixSize : kReplyPrefixSize;
    if (!AllocateFrame(length + prefix, status))
        return false;
    frameLength_ = static_cast<uint32_t>(length);
    WriteCursor cursor(frame_, frameSize_);
    cursor.U32(frameLength_);
    if (withCode)
        cursor.U16(code_);
    maskOffset_ = maskLength_ = 0;
    for (ElementList* list : {&first, &second}) {
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e)) {
            // Counted from the start of the frame, prefix included, because SendRequest hands
            // Write the whole frame together with the mask range.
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

// Elements take their bytes one after another from a single cursor, so list order must match wire
// order. Bytes left after the last element are not an error.
bool CQMessage::Decode(ElementList& first, ElementList& second, const uint8_t* elements, uint32_t length, int& status) {
    if (failed_) {
        status = STATUS_MEMORY;
        return false;
    }
    ReadCursor cursor(elements, length);
    for (ElementList* list : {&first, &second})
        for (CQElement* e = list->Head(); e; e = ElementList::NextOf(e))
            if (!e->GetElement(cursor, status))
                return false;
    return true;
}

bool CQMessage::EncodeRequest(int& status) { return Encode(requestHeader, requestBody, true, status); }
bool CQMessage::EncodeReply(int& status) { return Encode(replyHeader, replyBody, false, status); }

bool CQMessage::DecodeReply(const uint8_t* elements, uint32_t length, int& status) {
    return Decode(replyHeader, replyBody, elements, length, status);
}

bool CQMessage::DecodeRequest(const uint8_t* elements, uint32_t length, int& status) {
    return Decode(requestHeader, requestBody, elements, length, status);
}

bool CQMessage::SendRequest(int& status, ClibConnection& transport) {
    if (!EncodeRequest(status))
        return false;
    if (!transport.Write(frame_, frameSize_, maskOffset_, maskLength_)) {
        status = STATUS_COMMUNICATION;
        return false;
    }
    return true;
}

// Reads the length prefix, then exactly that many bytes, then decodes them. The limit is checked
// before the length is used for an allocation.
bool CQMessage::ReceiveReply(int& status, ClibConnection& transport) {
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
    if (!AllocateFrame(length, status)) {
        // Read the reply past all the same, or the next request would take
        // its rest for its own reply.
        uint8_t scrap[4096];
        // Drains in pieces: 10000 bytes are read as 4096, 4096 and 1808.
        for (uint32_t left = length; left > 0;) {
            uint32_t n = left < sizeof scrap ? left : static_cast<uint32_t>(sizeof scrap);
            if (!transport.Read(scrap, n)) {
                status = STATUS_COMMUNICATION;
                return false;
            }
            left -= n;
        }
        // The stream is in step again, so status keeps the value from AllocateFrame and Exchange
        // does not mark the transport broken.
        return false;
    }
    frameLength_ = length;
    if (length > 0 && !transport.Read(frame_, length)) {
        status = STATUS_COMMUNICATION;
        return false;
    }
    return DecodeReply(frame_, length, status);
}

// Returns the server's return code with STATUS_SERVER, or kReplyError with the status of the local
// failure.
int32_t CQMessage::Exchange(int& status, ClibConnection& transport) {
    // Once the stream has broken, a request would only fail again, or wait
    // for a server that is no longer there.
    if (transport.State() == ClibConnection::kBroken) {
        status = STATUS_COMMUNICATION;
        return kReplyError;
    }
    transport.StartExchange();
    if (!SendRequest(status, transport) || !ReceiveReply(status, transport)) {
        // Half a frame may have gone either way: the stream is out of step.
        if (status == STATUS_COMMUNICATION)
            transport.MarkBroken();
        return kReplyError;
    }
    // Set for a return code of 0 as well: it says that the server answered, not that the call
    // failed.
    status = STATUS_SERVER;
    // The reply header is the return code alone (see the constructor).
    CQElement* rc = replyHeader.Head();
    return rc ? static_cast<EnumeratedElement*>(rc)->value : kReplyError;
}

// Nothing is copied unless all three elements exist. The copies stop at the first failure, which
// can leave the login partly filled.
bool MessageOf<message_code::kConnectRequest>::SetLogin(const String& dataSourceName, const String& user,
                                                        const String& pass) {
    StringElement* ds = dataSource();
    StringElement* us = userName();
    StringElement* pw = password();
    return ds && us && pw && ds->value.SetString(dataSourceName) && us->value.SetString(user) &&
           pw->value.SetString(pass);
}

// The caller owns the new message; an unknown code gives null.
CQMessage* CreateMessage(uint16_t code) {
    switch (code) {
#define VORDO_CREATE_MESSAGE(number, Class) \
    case number: return new Class;
        VORDO_MESSAGE_CLASSES(VORDO_CREATE_MESSAGE)
#undef VORDO_CREATE_MESSAGE
    default: return nullptr;
    }
}

// Zero and negative settings fall back to the default, and larger values than a 32-bit length can
// hold are lowered to UINT32_MAX.
uint32_t ReadMaxReplyLength() {
    long value = ProfileInt("Config", "MaxReplyLength", static_cast<long>(kDefaultMaxReplyLength));
    if (value <= 0)
        return kDefaultMaxReplyLength;
    return value > static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(value);
}

// The setting is read on the first call and kept, so a later change takes effect only in a new
// process.
uint32_t MaxReplyLength() {
    static const uint32_t limit = ReadMaxReplyLength();
    return limit;
}

}  // namespace vordo
