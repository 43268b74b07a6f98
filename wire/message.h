// CQMessage: the elements of one request and its reply, and the frames that
// carry them. It knows no transport: the driver sends and receives them in
// exchange/exchange.h, vordad reads and writes them on its session's socket.
//
// Request frame: L (u32), message code (u16), L bytes of elements (request
// header, then request body). Reply frame: L (u32), L bytes of elements
// (returnCode, then the reply body). The driver encodes requests and
// decodes replies; vordad uses the same messages the other way round.
#pragma once

#include <cstdint>

#include "base/memory.h"
#include "wire/data_elements.h"
#include "wire/element.h"
#include "wire/elements.h"
#include "wire/message_catalogue.h"
#include "wire/reply_code.h"
#include "wire/status.h"

namespace vordo {

constexpr uint32_t kRequestPrefixSize = 6;  // L and the message code
constexpr uint32_t kReplyPrefixSize = 4;    // L

class CQMessage : public Allocated {
public:
    // Builds the four element lists of the message code from the catalogue.
    // A code without a layout, or an element that cannot be created, marks
    // the message as failed.
    explicit CQMessage(uint16_t code);
    virtual ~CQMessage();
    CQMessage(const CQMessage&) = delete;
    CQMessage& operator=(const CQMessage&) = delete;

    virtual uint16_t MessageCode() const { return code_; }
    virtual bool ReturnsDescription() const { return layout_ && layout_->returnsDescription; }
    bool ConstructionFailed() const { return failed_; }
    // An element added later could not be made: the message is not sent.
    void MarkFailed() { failed_ = true; }

    // Stores id in the first request-header element. Always true.
    bool SetStatementId(uint32_t id);

    // The codec without a transport. Encode* leave the whole frame (prefix
    // included) in the frame buffer; Decode* read the L element bytes given
    // and never beyond them.
    bool EncodeRequest(int& status);
    bool DecodeReply(const uint8_t* elements, uint32_t length, int& status);
    bool DecodeRequest(const uint8_t* elements, uint32_t length, int& status);
    bool EncodeReply(int& status);

    const uint8_t* Frame() const { return frame_; }
    uint32_t FrameSize() const { return frameSize_; }
    // The element byte count L of the last frame built or read.
    uint32_t FrameLength() const { return frameLength_; }
    // Where the password's bytes sit in the request frame last encoded
    // (length 0: none), so that a dump of the frame can mask them.
    uint32_t MaskOffset() const { return maskOffset_; }
    uint32_t MaskLength() const { return maskLength_; }

    // A reply read from a stream: room for its L element bytes (null when
    // memory runs out or L is too large, with the status set), filled by
    // the reader, then decoded.
    uint8_t* ReplyRoom(uint32_t length, int& status);
    bool DecodeReceivedReply(int& status) { return DecodeReply(frame_, frameLength_, status); }

    // The element of an id in any of the four lists, or null.
    CQElement* Find(Eid id) const;

    // Typed access by element name: msg.statementId()->value = 7. Null when
    // the message has no such element or its construction failed.
#define VORDO_MESSAGE_ACCESSOR(number, name, kind) \
    VORDO_IF_CLASS_##kind(kind##Element* name() const { return static_cast<kind##Element*>(Find(Eid::name)); })
    VORDO_ELEMENT_IDS(VORDO_MESSAGE_ACCESSOR)
#undef VORDO_MESSAGE_ACCESSOR

    ElementList requestHeader;
    ElementList requestBody;
    ElementList replyHeader;
    ElementList replyBody;

private:
    bool Build(ElementList& list, const ElementSequence& sequence);
    // Frame buffer := prefix + elements of first, then second.
    bool Encode(ElementList& first, ElementList& second, bool withCode, int& status);
    // used: the bytes the elements took, when asked.
    bool Decode(ElementList& first, ElementList& second, const uint8_t* elements, uint32_t length, int& status,
                uint32_t* used = nullptr);
    bool AllocateFrame(uint64_t size, int& status);

    uint16_t code_;
    const MessageLayout* layout_;
    bool failed_ = false;
    uint8_t* frame_ = nullptr;  // inlineFrame_, heapFrame_ or null
    uint32_t frameSize_ = 0;
    uint32_t frameLength_ = 0;
    // Where the password's bytes sit in the request frame, for the dump.
    uint32_t maskOffset_ = 0;
    uint32_t maskLength_ = 0;
    // Most frames (a fetch and its row, an execute) fit here, which spares
    // two allocations per round trip.
    static constexpr uint32_t kInlineFrameSize = 256;
    uint8_t inlineFrame_[kInlineFrameSize];
    // A larger frame's room, kept for the next frames of a message that is
    // sent again (the fetch of every row); room beyond kKeptFrameSize is
    // given back by the next frame.
    static constexpr uint32_t kKeptFrameSize = 64 * 1024;
    uint8_t* heapFrame_ = nullptr;
    uint32_t heapCapacity_ = 0;
};

// A new message of the code (for a server that dispatches on the code), or
// null for an unknown code or when memory runs out.
CQMessage* CreateMessage(uint16_t code);

}  // namespace vordo
