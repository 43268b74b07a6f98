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

// Chained by HandleObject::tableNext. Growing is best effort: without
// memory for a larger array the chains just get longer, so registering
// never fails.
HandleObject** g_buckets = nullptr;
size_t g_bucketCount = 0;
size_t g_entries = 0;

size_t BucketOf(const void* handle, size_t count) {
    auto bits = reinterpret_cast<uintptr_t>(handle);
    bits ^= bits >> 17;
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(bits >> 32) & (count - 1);
}

void Grow() {
    size_t count = g_bucketCount ? g_bucketCount * 2 : 64;
    auto* buckets = static_cast<HandleObject**>(calloc(count, sizeof(HandleObject*)));
    if (!buckets)
        return;
    for (size_t i = 0; i < g_bucketCount; ++i) {
        for (HandleObject* h = g_buckets[i]; h;) {
            HandleObject* next = h->tableNext;
            size_t b = BucketOf(h, count);
            h->tableNext = buckets[b];
            buckets[b] = h;
            h = next;
        }
    }
    free(g_buckets);
    g_buckets = buckets;
    g_bucketCount = count;
}

}  // namespace

std::mutex& RegistryMutex() { return *RegistryMutexSlot(); }
CallLock& EnvironmentLock() { return *EnvironmentLockSlot(); }

void RegisterHandle(HandleObject* object, HandleKind kind, CallLock* lock) {
    if (g_entries >= g_bucketCount)
        Grow();
    object->kind = kind;
    object->lock = lock;
    if (!g_buckets) {  // no table at all yet: an unfindable handle, refused later
        object->kind = HandleKind::None;
        return;
    }
    size_t b = BucketOf(object, g_bucketCount);
    object->tableNext = g_buckets[b];
    g_buckets[b] = object;
    ++g_entries;
}

void UnregisterHandle(HandleObject* object) {
    if (object->kind == HandleKind::None || !g_buckets)
        return;
    for (HandleObject** link = &g_buckets[BucketOf(object, g_bucketCount)]; *link; link = &(*link)->tableNext) {
        if (*link == object) {
            *link = object->tableNext;
            --g_entries;
            break;
        }
    }
    object->kind = HandleKind::None;
    object->tableNext = nullptr;
}

HandleObject* FindRegistered(const void* handle, HandleKind kind) {
    if (!handle || !g_buckets)
        return nullptr;
    for (HandleObject* h = g_buckets[BucketOf(handle, g_bucketCount)]; h; h = h->tableNext)
        if (h == handle)
            return h->kind == kind ? h : nullptr;
    return nullptr;
}

void ReleaseHandleTable() {
    free(g_buckets);
    g_buckets = nullptr;
    g_bucketCount = g_entries = 0;
    delete RegistryMutexSlot();
    RegistryMutexSlot() = nullptr;
    delete EnvironmentLockSlot();
    EnvironmentLockSlot() = nullptr;
}

}  // namespace vordo
