// The information items vordad reports (server-facts): one row each, from
// what the engine reports of itself and what vordad itself serves.
#pragma once

#include <cstdint>
#include <string>

#include "backends/backend.h"

namespace vordad {

// The bytes of the serverFacts element. maxStatement: the longest
// statement text a request frame can carry to this server.
std::string ServerFactBytes(const EngineFacts& engine, uint32_t maxStatement);

}  // namespace vordad
