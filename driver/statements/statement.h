// Statement: the object behind an HSTMT, known to the server by its id.
#pragma once

#include <cstdint>

#include "core/error_data.h"
#include "core/list.h"

namespace vordo {

class Connection;

class Statement : public HandleObject {
public:
    Connection* connection = nullptr;
    uint32_t serverId = 0;
};

}  // namespace vordo
