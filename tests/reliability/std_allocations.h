// The standard library's allocations in the sweep. The driver's own never
// throw (base/memory.h), but what the standard library allocates inside a
// call (a wide call's std::vector) throws std::bad_alloc when memory runs
// out, and the call's frame must catch it. This program replaces operator
// new: on a thread that counts them, each such allocation is one of the
// sweep's (ForeignAllocationAllowed), and the armed one throws. The driver
// itself is not changed and pays nothing for it.
#pragma once

namespace vrel {

// Counts the standard library's allocations of this thread while it lives.
// Only a driver call may run inside: the test's own allocations would be
// failed as well.
class CountStdAllocations {
public:
    CountStdAllocations();
    ~CountStdAllocations();
    CountStdAllocations(const CountStdAllocations&) = delete;
    CountStdAllocations& operator=(const CountStdAllocations&) = delete;
};

// The result of call, made with the standard library's allocations counted.
template <class Call>
auto CountingStdAllocations(Call&& call) {
    CountStdAllocations counting;
    return call();
}

}  // namespace vrel
