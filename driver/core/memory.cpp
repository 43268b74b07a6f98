#include "core/memory.h"

#include <cstdlib>

namespace vordo {

namespace {
unsigned long g_failAt = 0;
unsigned long g_count = 0;
}  // namespace

void* AllocateMemory(size_t size) {
    if (g_failAt && ++g_count == g_failAt)
        return nullptr;
    return malloc(size ? size : 1);
}

void FreeMemory(void* p) { free(p); }

void ArmAllocationFailure(unsigned long n) {
    g_failAt = n;
    g_count = 0;
}

unsigned long AllocationCount() { return g_count; }

}  // namespace vordo
