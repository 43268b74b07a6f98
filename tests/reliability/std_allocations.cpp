/*
 * Replaces the program's operator new and delete with malloc and free; while a thread's flag is
 * set, each allocation first asks ForeignAllocationAllowed, and a refusal throws std::bad_alloc.
 */
#include "std_allocations.h"

#include <cstdlib>
#include <new>

#include "base/memory.h"

namespace vrel {

namespace {
// Per thread: the scripted peer's thread allocates meanwhile, uncounted.
thread_local bool t_counting = false;
}  // namespace

CountStdAllocations::CountStdAllocations() { t_counting = true; }
CountStdAllocations::~CountStdAllocations() { t_counting = false; }

}  // namespace vrel

void* operator new(std::size_t size) {
    if (vrel::t_counting && !vordo::ForeignAllocationAllowed())
        throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
