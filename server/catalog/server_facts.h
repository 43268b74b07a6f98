// The information items vordad reports (server-facts): one row each, from
// what the engine reports of itself and what vordad itself serves.
#pragma once

#include <cstdint>
#include <string>

#include "backends/backend.h"

namespace vordad {

// The scalar functions of the escape clauses vordad translates for the
// engine, as the information items' masks.
struct ScalarFunctionMasks {
    uint32_t numeric = 0;
    uint32_t string = 0;
    uint32_t system = 0;
    uint32_t timeDate = 0;
};

// The bytes of the serverFacts element. maxStatement: the longest
// statement text a request frame can carry to this server.
std::string ServerFactBytes(const EngineFacts& engine, const ScalarFunctionMasks& functions, uint32_t maxStatement);

}  // namespace vordad
