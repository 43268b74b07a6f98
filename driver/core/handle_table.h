// The live handles by address: every call finds its object here, so an
// unknown or freed handle is never dereferenced. Changes hold RegistryMutex
// (which also guards the lists of environments and connections) and, inside
// them, the lock of the handle's shard; a lookup holds either, and a call
// holds only its handle's LookupMutex, so that calls on different
// connections do not queue for one lock.
#pragma once

#include <cstdint>
#include <mutex>

namespace vordo {

class HandleObject;
struct CallLock;

enum class HandleKind : uint8_t { None, Environment, Connection, Statement };

std::mutex& RegistryMutex();
// The lock of the shard the handle's address falls in.
std::mutex& LookupMutex(const void* handle);

// The caller holds RegistryMutex.
void RegisterHandle(HandleObject* object, HandleKind kind, CallLock* lock);
void UnregisterHandle(HandleObject* object);
// The caller holds RegistryMutex or LookupMutex(handle).
HandleObject* FindRegistered(const void* handle, HandleKind kind);

// Frees the table's storage and the process-wide locks; the last step of
// unloading, when no handle is left.
void ReleaseHandleTable();

}  // namespace vordo
