// Every allocation of the driver's own data goes through these, so that a
// test can make the Nth allocation fail and check the S1001 paths.
#pragma once

#include <cstddef>
#include <new>

namespace vordo {

void* AllocateMemory(size_t size);
void FreeMemory(void* p);
// A step that allocates outside these (OpenSSL's objects) counts as one
// allocation: false where the armed failure falls on it.
bool ForeignAllocationAllowed();

// Fails allocation number n (counting from 1 after arming); 0 disarms.
void ArmAllocationFailure(unsigned long n);
unsigned long AllocationCount();
// Driver allocations not yet freed: a test compares it before and after a
// scenario to find what a failure path left behind.
long LiveAllocations();

// A class deriving from Allocated gets a noexcept operator new, so a plain
// new T(...) yields null, without running the constructor, when the hook
// fails the allocation or memory runs out: every such new is checked.
struct Allocated {
    static void* operator new(size_t size) noexcept { return AllocateMemory(size); }
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateMemory(size); }
    static void operator delete(void* p) noexcept { FreeMemory(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { FreeMemory(p); }
};

}  // namespace vordo
