/*
 * Turns an ODBC option number and a value into the request that carries them. One table ties each
 * option to its message code and value element, and both public functions search it, so a row
 * added there serves both.
 */
#include "exchange/option_requests.h"

#include <sqlext.h>

#include "wire/message.h"
#include "wire/messages.h"

namespace vordo {

namespace {

struct OptionRequest {
    uint16_t option;
    uint16_t code;
    Eid element;
};

constexpr OptionRequest kOptionRequests[] = {
    {SQL_MAX_ROWS, MaxRowsRequest::kCode, Eid::maxRows},
    {SQL_NOSCAN, NoscanRequest::kCode, Eid::noscanOption},
    {SQL_MAX_LENGTH, MaxLengthRequest::kCode, Eid::maxLength},
    {SQL_CURSOR_TYPE, CursorTypeRequest::kCode, Eid::cursorTypeOption},
    {SQL_CONCURRENCY, ConcurrencyRequest::kCode, Eid::concurrencyOption},
    {SQL_ROWSET_SIZE, RowsetSizeRequest::kCode, Eid::rowsetSize},
    {SQL_RETRIEVE_DATA, RetrieveDataRequest::kCode, Eid::retrieveDataOption},
    {SQL_USE_BOOKMARKS, UseBookmarksRequest::kCode, Eid::bookmarkUseOption},
};

const OptionRequest* Lookup(uint16_t option) {
    for (const OptionRequest& r : kOptionRequests)
        if (r.option == option)
            return &r;
    return nullptr;
}

}  // namespace

bool OptionHasRequest(uint16_t option) { return Lookup(option) != nullptr; }

CQMessage* CreateOptionRequest(uint16_t option, uint32_t value) {
    const OptionRequest* r = Lookup(option);
    if (!r)
        return nullptr;
    // A message whose construction failed is returned as it is, without the value, and the caller
    // owns it too.
    CQMessage* message = CreateMessage(r->code);
    if (!message || message->ConstructionFailed())
        return message;
    CQElement* element = message->Find(r->element);
    // The element's type decides how the value is stored. For SQL_MAX_ROWS and 50, the table gives
    // MaxRowsRequest, and 50 goes into its maxRows element.
    if (UInt32Element* number = dynamic_cast<UInt32Element*>(element))
        number->value = value;
    else if (EnumeratedElement* enumerated = dynamic_cast<EnumeratedElement*>(element))
        enumerated->value = static_cast<int32_t>(value);
    return message;
}

}  // namespace vordo
