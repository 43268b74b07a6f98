// The eight statement-option requests, by ODBC option number: the same
// requests carry a statement's value (its server id) and a connection's
// default (statement id 0).
#pragma once

#include <cstdint>

namespace vordo {

class CQMessage;

// The request of a statement option with its value stored, or null when the
// option has no request or memory runs out. Owned by the caller.
CQMessage* CreateOptionRequest(uint16_t option, uint32_t value);
bool OptionHasRequest(uint16_t option);

}  // namespace vordo
