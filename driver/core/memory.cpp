/*
 * Counts the blocks that malloc hands out and free takes back, and can make one chosen allocation
 * fail.
 */
#include "core/memory.h"

#include <atomic>
#include <cstdlib>

namespace vordo {

namespace {
unsigned long g_failAt = 0;
unsigned long g_count = 0;
std::atomic<long> g_live{0};
}  // namespace

void* AllocateMemory(size_t size) {
    // Armed with 3, the third call fails and the fourth succeeds; 0 also stops the counting.
    if (g_failAt && ++g_count == g_failAt)
        return nullptr;
    // malloc(0) may return null, which would look like a failure.
    void* p = malloc(size ? size : 1);
    if (p)
        g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void FreeMemory(void* p) {
    if (p)
        g_live.fetch_sub(1, std::memory_order_relaxed);
    free(p);
}

void ArmAllocationFailure(unsigned long n) {
    g_failAt = n;
    g_count = 0;
}

unsigned long AllocationCount() { return g_count; }

long LiveAllocations() { return g_live.load(std::memory_order_relaxed); }

}  // namespace vordo
