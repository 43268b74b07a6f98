// Values on their way between the wire and the engine, kept by a session
// from one request to the next so that serving a row or an execution does
// not allocate per value; large ones are let go.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "values/value.h"

namespace vordad {

// Room beyond this is given back rather than kept for the next value.
constexpr size_t kKeptValueBytes = 64 * 1024;

// A column value on its way to the wire, kept from value to value so that
// serving a row allocates nothing for its values.
struct ColumnScratch {
    Value value;
    std::string bytes;
    // A large value's buffers are not kept for the rest of the session.
    void Trim() {
        if (value.bytes.capacity() > kKeptValueBytes)
            std::string().swap(value.bytes);
        if (bytes.capacity() > kKeptValueBytes)
            std::string().swap(bytes);
    }
};

// The parameter values of an execution, kept for the next one like the
// column values.
struct ParameterScratch {
    std::vector<BoundValue> values;
    void Trim() {
        size_t held = values.capacity() * sizeof(BoundValue);
        for (const BoundValue& v : values)
            held += v.value.bytes.capacity();
        if (held > kKeptValueBytes)
            std::vector<BoundValue>().swap(values);
    }
};

}  // namespace vordad
