#include "core/handle_table.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/call_lock.h"
#include "core/error_data.h"
#include "core/unload_owned.h"

namespace vordo {

namespace {

// Neither is destroyed by a static destructor, which could run before the
// library's unload step, which still frees handles.
std::unique_ptr<std::mutex>& RegistryMutexSlot() {
    static UnloadOwned<std::mutex> mutex(std::make_unique<std::mutex>());
    return mutex.Owner();
}
std::unique_ptr<CallLock>& EnvironmentLockSlot() {
    static UnloadOwned<CallLock> lock(std::make_unique<CallLock>());
    return lock.Owner();
}

// Chained by HandleObject::tableNext, in shards that each have their own
// mutex: every call looks its handle up, and calls on different
// connections must not queue behind one lock for that. The first arrays are
// static and growing is best effort: without memory for a larger array the
// chains just get longer, so registering never fails. A shard holds only
// trivially destructible members, so no static destructor runs before the
// library's unload step.
constexpr size_t kShards = 32;
constexpr size_t kFirstBuckets = 16;

struct Shard {
    std::mutex mutex;
    HandleObject* first[kFirstBuckets];
    HandleObject** buckets = first;
    size_t count = kFirstBuckets;
    size_t entries = 0;
};
static_assert(std::is_trivially_destructible<Shard>::value, "no static destructor may run at unload");

Shard g_shards[kShards];

uint64_t Mix(const void* handle) {
    auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    bits ^= bits >> 17;
    return bits * 0x9E3779B97F4A7C15ull;
}

Shard& ShardOf(const void* handle) { return g_shards[Mix(handle) >> 59 & (kShards - 1)]; }

size_t BucketOf(const void* handle, size_t count) { return static_cast<size_t>(Mix(handle) >> 32) & (count - 1); }

void Grow(Shard& shard) {
    size_t count = shard.count * 2;
    // An array of pointers, each bucket's first object.
    auto* buckets =
        static_cast<HandleObject**>(calloc(count, sizeof(HandleObject*)));  // NOLINT(bugprone-sizeof-expression)
    if (!buckets)
        return;
    for (size_t i = 0; i < shard.count; ++i) {
        for (HandleObject* h = shard.buckets[i]; h;) {
            HandleObject* next = h->tableNext;
            size_t b = BucketOf(h, count);
            h->tableNext = buckets[b];
            buckets[b] = h;
            h = next;
        }
    }
    if (shard.buckets != shard.first)
        free(shard.buckets);
    shard.buckets = buckets;
    shard.count = count;
}

}  // namespace

std::mutex& RegistryMutex() { return *RegistryMutexSlot(); }
CallLock& EnvironmentLock() { return *EnvironmentLockSlot(); }

std::mutex& LookupMutex(const void* handle) { return ShardOf(handle).mutex; }

void RegisterHandle(HandleObject* object, HandleKind kind, CallLock* lock) {
    Shard& shard = ShardOf(object);
    std::lock_guard<std::mutex> guard(shard.mutex);
    if (shard.entries >= shard.count)
        Grow(shard);
    object->kind = kind;
    object->lock = lock;
    size_t b = BucketOf(object, shard.count);
    object->tableNext = shard.buckets[b];
    shard.buckets[b] = object;
    ++shard.entries;
}

void UnregisterHandle(HandleObject* object) {
    if (object->kind == HandleKind::None)
        return;
    Shard& shard = ShardOf(object);
    std::lock_guard<std::mutex> guard(shard.mutex);
    for (HandleObject** link = &shard.buckets[BucketOf(object, shard.count)]; *link; link = &(*link)->tableNext) {
        if (*link == object) {
            *link = object->tableNext;
            --shard.entries;
            break;
        }
    }
    object->kind = HandleKind::None;
    object->tableNext = nullptr;
}

HandleObject* FindRegistered(const void* handle, HandleKind kind) {
    if (!handle)
        return nullptr;
    Shard& shard = ShardOf(handle);
    for (HandleObject* h = shard.buckets[BucketOf(handle, shard.count)]; h; h = h->tableNext)
        if (h == handle)
            return h->kind == kind ? h : nullptr;
    return nullptr;
}

void ReleaseHandleTable() {
    for (Shard& shard : g_shards) {
        if (shard.buckets != shard.first)
            free(shard.buckets);
        shard.buckets = shard.first;
        shard.count = kFirstBuckets;
        shard.entries = 0;
    }
    RegistryMutexSlot().reset();
    EnvironmentLockSlot().reset();
}

}  // namespace vordo
