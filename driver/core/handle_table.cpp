/*
 * Maps the addresses of live handle objects to the objects through a hash table chained inside the
 * objects themselves. Registering puts an object at the front of its bucket's chain, unregistering
 * unlinks it, and a lookup compares addresses along one chain. They share the bucket array and
 * entry count without locking here, so the caller's RegistryMutex keeps them consistent.
 * ReleaseHandleTable comes after the last handle is destroyed, since ~HandleObject still takes
 * that mutex; afterwards both lock accessors would dereference null.
 */
#include "core/handle_table.h"

#include <cstdlib>
#include <cstring>

#include "core/call_lock.h"
#include "core/error_data.h"

namespace vordo {

namespace {

// Neither is a static object: a static destructor could run before the
// library's unload step, which still frees handles.
std::mutex*& RegistryMutexSlot() {
    static auto* mutex = new std::mutex;
    return mutex;
}
CallLock*& EnvironmentLockSlot() {
    static auto* lock = new CallLock;
    return lock;
}

// Chained by HandleObject::tableNext. The first array is static and growing
// is best effort: without memory for a larger array the chains just get
// longer, so registering never fails.
constexpr size_t kFirstBuckets = 64;
HandleObject* g_firstBuckets[kFirstBuckets];
HandleObject** g_buckets = g_firstBuckets;
size_t g_bucketCount = kFirstBuckets;
size_t g_entries = 0;

size_t BucketOf(const void* handle, size_t count) {
    auto bits = reinterpret_cast<uintptr_t>(handle);
    bits ^= bits >> 17;
    // The multiplication spreads address differences into the upper half, which the shift then
    // uses. Masking needs a power of two, which holds because the count starts at 64 and only
    // doubles.
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(bits >> 32) & (count - 1);
}

void Grow() {
    size_t count = g_bucketCount * 2;
    auto* buckets = static_cast<HandleObject**>(calloc(count, sizeof(HandleObject*)));
    if (!buckets)
        return;
    for (size_t i = 0; i < g_bucketCount; ++i) {
        for (HandleObject* h = g_buckets[i]; h;) {
            // Saved first, because pushing h onto its new chain overwrites tableNext.
            HandleObject* next = h->tableNext;
            size_t b = BucketOf(h, count);
            h->tableNext = buckets[b];
            buckets[b] = h;
            h = next;
        }
    }
    if (g_buckets != g_firstBuckets)
        free(g_buckets);
    g_buckets = buckets;
    g_bucketCount = count;
}

}  // namespace

std::mutex& RegistryMutex() { return *RegistryMutexSlot(); }
CallLock& EnvironmentLock() { return *EnvironmentLockSlot(); }

void RegisterHandle(HandleObject* object, HandleKind kind, CallLock* lock) {
    // Growth comes before the bucket is computed, as the index depends on the count. With 64
    // entries in 64 buckets, the 65th registration first doubles the array to 128.
    if (g_entries >= g_bucketCount)
        Grow();
    object->kind = kind;
    object->lock = lock;
    size_t b = BucketOf(object, g_bucketCount);
    object->tableNext = g_buckets[b];
    g_buckets[b] = object;
    ++g_entries;
}

void UnregisterHandle(HandleObject* object) {
    if (object->kind == HandleKind::None)
        return;
    for (HandleObject** link = &g_buckets[BucketOf(object, g_bucketCount)]; *link; link = &(*link)->tableNext) {
        if (*link == object) {
            *link = object->tableNext;
            --g_entries;
            break;
        }
    }
    // The lock pointer stays set, because ~HandleObject still counts the departure through it
    // after this call.
    object->kind = HandleKind::None;
    object->tableNext = nullptr;
}

HandleObject* FindRegistered(const void* handle, HandleKind kind) {
    if (!handle)
        return nullptr;
    for (HandleObject* h = g_buckets[BucketOf(handle, g_bucketCount)]; h; h = h->tableNext)
        if (h == handle)
            return h->kind == kind ? h : nullptr;
    return nullptr;
}

void ReleaseHandleTable() {
    if (g_buckets != g_firstBuckets)
        free(g_buckets);
    g_buckets = g_firstBuckets;
    g_bucketCount = kFirstBuckets;
    g_entries = 0;
    delete RegistryMutexSlot();
    RegistryMutexSlot() = nullptr;
    delete EnvironmentLockSlot();
    EnvironmentLockSlot() = nullptr;
}

}  // namespace vordo
