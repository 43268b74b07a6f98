// The message classes of the protocol, one per code. Their element lists
// come from the catalogue (message_catalogue.cpp); values are read and
// written through the accessors of CQMessage, e.g.
//   PrepareRequest request;
//   request.statementId()->value = serverId;
//   request.statement()->value.SetString(text, length);
#pragma once

#include "base/string.h"
#include "wire/message.h"

namespace vordo {

// The base of the class of a code.
template <uint16_t Code>
class MessageOf : public CQMessage {
public:
    static constexpr uint16_t kCode = Code;
    MessageOf() : CQMessage(Code) {}
};

// The connect request fills its login elements in one step.
template <>
class MessageOf<message_code::kConnectRequest> : public CQMessage {
public:
    static constexpr uint16_t kCode = message_code::kConnectRequest;
    MessageOf() : CQMessage(kCode) {}

    // dataSource, userName, password := the three texts; false when memory
    // runs out, the message is incomplete or a text is too long for its
    // element (TooLong of that element's value).
    bool SetLogin(const String& dataSourceName, const String& user, const String& pass);
};

// The fetch request is sent again for every row of a cursor: its two
// working elements are found once.
template <>
class MessageOf<message_code::kFetchRequest> : public CQMessage {
public:
    static constexpr uint16_t kCode = message_code::kFetchRequest;
    MessageOf() : CQMessage(kCode), vector_(CQMessage::columnNumberVector()), row_(CQMessage::fetchDataSet()) {}

    UInt16VectorElement* columnNumberVector() const { return vector_; }
    FetchDataSetElement* fetchDataSet() const { return row_; }

private:
    UInt16VectorElement* vector_;
    FetchDataSetElement* row_;
};

#define VORDO_DECLARE_MESSAGE(number, Class) \
    class Class : public MessageOf<number> {}; /* NOLINT(bugprone-macro-parentheses): the arguments are names */
VORDO_MESSAGE_CLASSES(VORDO_DECLARE_MESSAGE)
#undef VORDO_DECLARE_MESSAGE

}  // namespace vordo
