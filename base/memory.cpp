/*
 * Wraps malloc and free with a count of live blocks and a switch that makes one chosen allocation
 * fail. AllocateMemory and ForeignAllocationAllowed draw from the same counter, which advances
 * only while the switch is armed. Blocks must return through FreeMemory, or the live count drifts.
 */
#include "base/memory.h"

#include <atomic>
#include <cstdlib>

namespace vordo {

namespace {
// Armed by single-threaded tests only; atomic so that other threads'
// allocations stay well defined meanwhile.
std::atomic<unsigned long> g_failAt{0};
std::atomic<unsigned long> g_count{0};
std::atomic<long> g_live{0};
}  // namespace

void* AllocateMemory(size_t size) {
    unsigned long failAt = g_failAt.load(std::memory_order_relaxed);
    // Armed with 3, calls 1 and 2 pass, call 3 gets null and call 4 passes again.
    if (failAt && g_count.fetch_add(1, std::memory_order_relaxed) + 1 == failAt)
        return nullptr;
    // malloc(0) may return null, which callers would take for failure.
    void* p = malloc(size ? size : 1);
    if (p)
        g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

bool ForeignAllocationAllowed() {
    unsigned long failAt = g_failAt.load(std::memory_order_relaxed);
    return !(failAt && g_count.fetch_add(1, std::memory_order_relaxed) + 1 == failAt);
}

void FreeMemory(void* p) {
    if (p)
        g_live.fetch_sub(1, std::memory_order_relaxed);
    free(p);
}

void ArmAllocationFailure(unsigned long n) {
    g_count.store(0, std::memory_order_relaxed);
    g_failAt.store(n, std::memory_order_relaxed);
}

unsigned long AllocationCount() { return g_count; }

long LiveAllocations() { return g_live.load(std::memory_order_relaxed); }

}  // namespace vordo
